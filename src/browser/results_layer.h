#pragma once
// The results reporter the classroom server adds after the IE5 layer while the teacher keeps a journal:
// it asks the pupil's name and sends the score at the end of the test. Pages opened any other way never
// get it, so they ask nothing and send nothing.

#include <string>
#include <string_view>

namespace kvizor::browser {

std::string_view ResultsLayerSource();
// "/.kvizor/results-<eight hex digits>.js": versioned like the IE5 layer, so a browser may keep it for good.
const std::string& ResultsLayerPath();
// "<script src=" dq ResultsLayerPath() dq "></script>" + CR LF.
const std::string& ResultsReferenceElement();

}  // namespace kvizor::browser
