// The engine's shared pieces: its error with the context lines, the layout of
// a newcomer's letter table, and the table interface's destructor.
#include "engine/Engine.h"

#include <algorithm>
#include <sstream>

// The base class takes the message before the member initializer moves it away, because bases are
// initialized first. The final text is the message plus the context lines, skipping empty ones and
// those already present: "Key violation." with "Field: Nome" and "Table: /d/A" becomes three
// lines, while engineMessage_ keeps just the first.
EDBEngineError::EDBEngineError(std::string message, std::vector<std::string> context)
    : EDatabaseError(message), engineMessage_(std::move(message)) {
    std::vector<std::string> lines;
    {
        std::istringstream in(engineMessage_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::string text = engineMessage_;
    for (auto& line : context) {
        if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
        text += "\n" + line;
        // An added line joins the seen list too, so a context line given twice appears once.
        lines.push_back(line);
    }
    SetMessage(std::move(text));
}

namespace engine {

// SQLite does not enforce the VARCHAR lengths; they reach callers as FieldDef sizes through
// ParseDeclaredType. NOCASE makes "ana" and "ANA" the same key. A non-INTEGER primary key without
// NOT NULL may hold nulls in SQLite, which is why navigation has to handle null keys.
const char* const kLetterTableLayout =
    "CREATE TABLE contatos ("
    "\"Nome\" VARCHAR(40) PRIMARY KEY COLLATE NOCASE, "
    "\"Tel. Residencial\" VARCHAR(20), "
    "\"Tel. Celular\" VARCHAR(20), "
    "\"E-mail\" VARCHAR(60), "
    "\"OBS\" VARCHAR(255))";

Table::~Table() = default;

}  // namespace engine
