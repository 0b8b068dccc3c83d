// What the benchmarks share besides the clock: medians, a temporary folder that goes with its owner, and a data folder of
// generated contacts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/Clock.h"

namespace bench {

double Median(std::vector<double> values);

// <TMPDIR>/<prefix>-XXXXXX, removed with everything in it by the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Points the toolkit's runtime folder (XDG_RUNTIME_DIR) into `folder` when
// none is set, for this process and the ones it starts, so that the toolkit
// makes none of its own elsewhere.
void KeepRuntimeFolderIn(const std::string& folder);

// One generated contact of letter "A": the five fields of a letter table, an
// empty text where the contact has no value. Names are unique for index <
// 179200; the same index always gives the same contact.
std::vector<std::string> Contact(int index);

// <root>/banco with the 26 empty letter tables, "A.db" holding `contacts`
// generated contacts, inserted in an order other than the names'.
void MakeDataFolder(const std::string& root, int contacts);

// One row of the summary table that scripts/bench.sh prints: a tab-separated
// line "RESULT", label, program, bare, program / bare ("-" for a side that
// was not measured).
void PrintResult(const std::string& label, std::optional<double> program, std::optional<double> bare = {});

// A whole number from a command-line value, or the exit with a usage line.
int IntArgument(const char* text, const char* usage);

}  // namespace bench
