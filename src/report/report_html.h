#pragma once
// The class report as one HTML file: UTF-8, everything inline (styles and SVG charts), no script, laid out
// to print. Stable hooks for tools: #results-count, #mean-percent, #median-percent (each with its
// value in data-value, a point before the decimals), tr.question[data-question=N] with td.wrong and
// td.right-percent, tr.grade[data-grade=G] with td.count.

#include <string>

#include "report/class_report.h"

namespace kvizor::report {

// `journalName` is named under the title (the file the report was made of); may be empty.
std::string ReportHtml(const ClassReport& report, const std::string& journalName);

// A percentage for people: at most one decimal, a comma before it ("72,5", "80").
std::string PercentText(double percent);

}  // namespace kvizor::report
