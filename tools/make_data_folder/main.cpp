// make_data_folder <folder>: makes the data folder with the 26 empty letter
// tables "A.db" to "Z.db". A table file that exists is left as it is, so
// running it again loses nothing.
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/Engine.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", argv[0], folder.c_str(), ec.message().c_str());
        return 1;
    }
    int made = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const fs::path file = folder / (std::string(1, letter) + ".db");
        if (fs::exists(fs::symlink_status(file))) continue;
        // Build under a temporary name and move it in place, so that a broken
        // run never leaves a half-made table under a letter's name.
        const fs::path part = folder / (std::string(1, letter) + ".db.part");
        try {
            fs::remove(part);
            {
                SQLite::Database db(part.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                db.exec(engine::kLetterTableLayout);
            }
            // A hard link never replaces a file that appeared meanwhile.
            fs::create_hard_link(part, file, ec);
            fs::remove(part);
            if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot place the table", file, ec);
            if (!ec) ++made;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[0], file.c_str(), e.what());
            fs::remove(part, ec);
            return 1;
        }
    }
    std::printf("%s: %d letter tables made, %d kept\n", folder.c_str(), made, 26 - made);
    return 0;
}
