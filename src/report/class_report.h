#pragma once
// The class at a glance: what a results journal says about one page's pupils, as plain numbers (the
// count, the mean and median percent, each grade's count, each question's wrong answers), ready for a
// writer to show. Texts are UTF-8.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/result.h"

namespace kvizor::report {

struct ResultLine {
  std::string receivedAt;  // as the journal holds it (ISO 8601 with the offset)
  std::string pupil, page;
  int right = 0, questions = 0, percent = 0;
  std::string grade;
  int seconds = 0;
  // The questions answered wrong; nothing when the page did not say which (so "none" is not guessed).
  std::optional<std::vector<int>> wrong;
};

struct GradeCount {
  std::string grade;
  int count = 0;
};

struct QuestionLine {
  int number = 0;      // the question's number in the project
  std::string title;   // its first words when the project is known, else empty
  int wrong = 0;       // pupils who answered it wrong
  int answered = 0;    // pupils whose result says which questions they got wrong
  double rightPercent = 0;
};

struct PageCount {
  std::string page;
  int results = 0;
};

struct ClassReport {
  std::string page;                   // the page reported on; empty when the journal has no results
  std::vector<PageCount> otherPages;  // the journal's other pages, most results first
  std::vector<ResultLine> results;    // in the journal's order
  double meanPercent = 0, medianPercent = 0;
  std::vector<GradeCount> grades;        // the scale's order, lowest grade first
  std::vector<QuestionLine> questions;   // hardest first
  int withoutQuestionDetail = 0;         // results that do not say which questions were wrong
  std::size_t damagedLines = 0;          // journal lines skipped as unreadable
};

// What the project beside the journal tells: the scale's grade texts (lowest first) and the question
// lines' first words, by question number from 1.
struct ProjectFacts {
  std::vector<std::string> grades;
  std::vector<std::string> questionTitles;
};
// Looks up the project of a page (its file name, "Test2.htm"); nothing when there is none.
using ProjectLookup = std::function<std::optional<ProjectFacts>(const std::string& page)>;

// The report of a journal's text on `page`, or, when `page` is empty, on the page with the most results.
// Fails only for a text that is not a results journal.
Result<ClassReport> BuildClassReport(std::string_view journalText, const std::string& page,
                                     const ProjectLookup& project = {});

// The project of a page in the folder of a journal: the page's name with ".qtx" for ".htm", read with its
// pictures left out; the lookup never leaves that folder.
ProjectLookup ProjectBesideJournal(const std::string& journalPath);

// The report on a journal file; fails for a file that cannot be read or is not a journal. Questions are
// named through `project`, ProjectBesideJournal when it is empty; a caller that reports again and again
// keeps one lookup, which reads a project only when its file has changed.
Result<ClassReport> ReportOnJournalFile(const std::string& journalPath, const std::string& page,
                                        const ProjectLookup& project = {});

// Whether a report written at `out` would replace the journal itself (the same file by another name
// included): the results would be lost.
bool WouldReplaceJournal(const std::string& out, const std::string& journalPath);

// The first words of a question line (Windows-1251), at most a short line's worth, in UTF-8.
std::string QuestionTitle(std::string_view questionLineCp1251);

// A journal's time in the machine's local time, "ДД.ММ.ГГГГ чч:мм:сс"; the text itself when it is not
// such a time.
std::string LocalTimeText(const std::string& isoTime);

}  // namespace kvizor::report
