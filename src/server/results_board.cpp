/*
 * Keeps the rows shown for the journal being collected, and the host names found for client
 * addresses. Start fills the rows from the file, and Add appends each later result in the same
 * text form.
 */
#include "server/results_board.h"

#include "document/file_io.h"
#include "server/limits.h"

namespace kvizor::server {

void KnownHostNames::Remember(const std::string& address, const std::string& name) {
  if (name.empty()) return;
  std::lock_guard lock(mutex_);
  // A full table is emptied whole instead of dropping single entries; forgotten names read as
  // unknown until remembered again.
  if (names_.size() >= kHostNameCacheEntries) names_.clear();
  names_[address] = name;
}

std::string KnownHostNames::Of(const std::string& address) const {
  std::lock_guard lock(mutex_);
  auto it = names_.find(address);
  return it == names_.end() ? std::string() : it->second;
}

Status ResultsBoard::Start(const std::string& folder) {
  if (journal_ && folder == folder_) return {};
  const std::string path = JoinPath(folder.empty() ? "." : folder, std::string(kJournalFileName));
  auto opened = ResultsJournal::Open(path);
  // Returning before any member changes leaves the previous journal, folder and rows in use.
  if (!opened) return opened.error();
  journal_ = std::move(opened.value());
  folder_ = folder;
  rows_.clear();
  for (JournalRow& row : ReadJournal(path)) rows_.push_back({std::move(row.pupil), std::move(row.page),
                                                             std::move(row.percent), std::move(row.grade),
                                                             std::move(row.receivedAt)});
  return {};
}

void ResultsBoard::Stop() {
  // Only the board's share is released: another holder keeps the journal open. The rows stay until
  // the next successful Start.
  journal_.reset();
  folder_.clear();
}

void ResultsBoard::Add(const ReceivedResult& r) {
  rows_.push_back({r.result.pupil, r.result.page, std::to_string(r.result.percent), r.result.grade,
                   JournalTime(r.receivedAt)});
}

}  // namespace kvizor::server
