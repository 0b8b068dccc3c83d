// The bare program of the printing benchmark: one job on QPrinter and
// QPainter that reads a letter table with one query and draws exactly the
// contact list the program draws (the same texts at the same places, the same
// white boxes under them, the same page breaks and clip), with one font and
// one set of metrics for the whole job.
#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>
#include <string>

namespace bench {

// A drawing step, for comparing the bare job with the program's.
struct BareCall {
    enum Kind { NewPage, Text } kind;
    int x = 0;
    int y = 0;
    std::string text;
};

struct BareJob {
    std::string table;   // the letter table's file, e.g. banco/A.db
    std::string letter;  // named in the title
    QString pdf;
    QPageLayout layout;  // the paper of the program's job
    int resolution = 0;  // dots per inch of the program's job
    std::function<void(const BareCall&)> trace;  // empty while timed
};

// Prints the job; returns the number of pages.
int BarePrint(const BareJob& job);

}  // namespace bench
