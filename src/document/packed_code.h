#pragma once
// The PackedCode: a SummaryText squeezed by a frequency-ranked prefix code. It is the project file's
// content byte for byte: the count of distinct characters in decimal, one space, the SymbolTable (rank 0
// first) and the bit stream, in which the group values 0, 10 and 13 are written as the pairs 252 252,
// 253 253 and 254 254 so that the data never holds a NUL or a line break.

#include <string>
#include <string_view>

#include "document/progress.h"
#include "document/result.h"

namespace kvizor {

// Packs a text of Windows-1251 bytes (a SummaryText: CR LF after every line, the last one included).
// Every byte string can be packed, the empty one too; packing never fails. Progress goes from 0 to 100
// (maximum 100), a few dozen reports at most.
std::string PackSummaryText(std::string_view text, const ProgressFn& progress = {});

// The text a PackedCode stands for. Fails when the count before the first space is not a number, when
// the file is shorter than the SymbolTable the count announces, or when a code names a rank the
// SymbolTable does not have; the failure's reason is the damaged-file message in UTF-8. Progress goes
// over the position in the PackedCode, from 0 to 100.
Result<std::string> UnpackPackedCode(std::string_view packed, const ProgressFn& progress = {});

}  // namespace kvizor
