// Test helper: a temporary data folder with letter tables made from a given
// CREATE TABLE statement and rows, written straight through SQLite. Link the
// test with `test_support`.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace testsupport {

using Values = std::vector<engine::Value>;

inline engine::Value T(std::string text) { return engine::Value::Text(std::move(text)); }
inline engine::Value I(std::int64_t v) { return engine::Value::Int(v); }
inline engine::Value N() { return engine::Value::Null(); }

class DataFolder {
public:
    // Makes <temp>/qv-XXXXXX/banco; Root() is the folder above it, usable as
    // the working directory of a program that opens ".\banco".
    DataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        path_ = root_ + "/banco";
        std::filesystem::create_directory(path_);
        // Readable by an unprivileged child (see RunUnprivileged).
        ::chmod(root_.c_str(), 0755);
        ::chmod(path_.c_str(), 0777);
    }
    ~DataFolder() {
        std::error_code ec;
        // Permissions a test took away must not keep the folder from going.
        ::chmod(path_.c_str(), 0777);
        for (auto& entry : std::filesystem::directory_iterator(path_, ec))
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
        std::filesystem::remove_all(root_, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& Root() const { return root_; }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& table) const { return path_ + "/" + table; }

    // Creates `table` (e.g. "A.db") from `createSql` and adds `rows`, each
    // holding one value per column, in one transaction.
    void MakeTable(const std::string& table, const std::string& createSql,
                   const std::vector<Values>& rows = {}) const {
        SQLite::Database db(File(table), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(createSql);
        ::chmod(File(table).c_str(), 0666);
        AddRows(db, rows);
    }

    // A table of the newcomer layout ("Nome", "Tel. Residencial",
    // "Tel. Celular", "E-mail", "OBS"); a row may hold fewer texts, the rest
    // of its fields stay empty (null).
    void MakeLetterTable(const std::string& table, const std::vector<std::vector<std::string>>& rows = {}) const {
        std::vector<Values> values;
        for (auto& r : rows) {
            Values v;
            for (std::size_t i = 0; i < 5; ++i) v.push_back(i < r.size() ? T(r[i]) : N());
            values.push_back(std::move(v));
        }
        MakeTable(table, engine::kLetterTableLayout, values);
    }

    // A letter table of `count` generated contacts (texts as above), written
    // in one transaction without holding them all: the benchmarks' million.
    void MakeLetterTable(const std::string& table, long count,
                         const std::function<std::vector<std::string>(long)>& contactOf) const {
        SQLite::Database db(File(table), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(engine::kLetterTableLayout);
        ::chmod(File(table).c_str(), 0666);
        SQLite::Transaction tx(db);
        SQLite::Statement ins(db, "INSERT INTO " + QuotedTableName(db) + " VALUES (?, ?, ?, ?, ?)");
        for (long i = 0; i < count; ++i) {
            const auto contact = contactOf(i);
            for (std::size_t f = 0; f < 5; ++f) {
                if (f < contact.size()) ins.bind(static_cast<int>(f) + 1, contact[f]);
                else ins.bind(static_cast<int>(f) + 1);
            }
            ins.exec();
            ins.reset();
        }
        tx.commit();
    }

    // Runs SQL on a table file (setting up odd cases, reading back).
    void Exec(const std::string& table, const std::string& sql) const {
        SQLite::Database db(File(table), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }

    // The stored rows, each as its values, in the order of `orderBy`.
    std::vector<Values> Rows(const std::string& table, const std::string& orderBy = "rowid") const {
        SQLite::Database db(File(table), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT * FROM " + QuotedTableName(db) + " ORDER BY " + orderBy);
        std::vector<Values> out;
        while (q.executeStep()) {
            Values v;
            for (int i = 0; i < q.getColumnCount(); ++i) {
                auto c = q.getColumn(i);
                switch (c.getType()) {
                case SQLITE_INTEGER: v.push_back(I(c.getInt64())); break;
                case SQLITE_FLOAT: v.push_back(engine::Value::Real(c.getDouble())); break;
                case SQLITE_TEXT: v.push_back(T(c.getString())); break;
                case SQLITE_BLOB: v.push_back(engine::Value::Bytes(c.getString())); break;
                default: v.push_back(N()); break;
                }
            }
            out.push_back(std::move(v));
        }
        return out;
    }

private:
    // The name of the file's one table, quoted for SQL.
    static std::string QuotedTableName(SQLite::Database& db) {
        const std::string name =
            db.execAndGet("SELECT name FROM sqlite_schema WHERE type='table' LIMIT 1").getString();
        std::string quoted = "\"";
        for (char c : name) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    }

    static void AddRows(SQLite::Database& db, const std::vector<Values>& rows) {
        if (rows.empty()) return;
        const std::string quoted = QuotedTableName(db);
        SQLite::Transaction tx(db);
        for (auto& row : rows) {
            std::string marks;
            for (std::size_t i = 0; i < row.size(); ++i) marks += i ? ",?" : "?";
            SQLite::Statement ins(db, "INSERT INTO " + quoted + " VALUES (" + marks + ")");
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto& v = row[i];
                int p = static_cast<int>(i) + 1;
                switch (v.kind) {
                case engine::Value::Kind::Null: ins.bind(p); break;
                case engine::Value::Kind::Integer: ins.bind(p, static_cast<std::int64_t>(v.integer)); break;
                case engine::Value::Kind::Real: ins.bind(p, v.real); break;
                case engine::Value::Kind::Text: ins.bind(p, v.text); break;
                case engine::Value::Kind::Blob: ins.bind(p, v.text.data(), static_cast<int>(v.text.size())); break;
                }
            }
            ins.exec();
        }
        tx.commit();
    }

    std::string root_;
    std::string path_;
};

// Runs `body` in a forked child and returns its exit code (128 + signal when
// it was killed). When the tests run as root, the child first becomes the
// unprivileged user "nobody", so that file permissions apply to it: that is
// how a read-only table is met as root. `body` must not return to the test
// framework: its return value is the child's exit code.
inline int RunUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(120);
        int code = 121;
        try {
            code = body();
        } catch (...) {
            code = 122;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace testsupport
