/*
 * Gives the benchmarks reproducible input and a common form of output. Contacts are computed from
 * their index alone, with no random source, so that two runs print the same data; the folder maker
 * writes them into the table of letter A and leaves the other letters empty. The temporary folder
 * has to outlive everything that uses the data or the runtime folder inside it.
 */
#include "bench/BenchSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/Engine.h"

namespace bench {

// Sorts its own copy, so the caller's order stays. An even count gives the mean of the middle two:
// 9, 1, 4, 2 gives 3. No values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern is the real path only
    // after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for " + prefix);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error code keeps remove_all from throwing out of a destructor; a folder that can't be
    // removed is left behind silently.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Has to run before the toolkit starts, since it works through the environment. The folder must
// exist already, as only its last level is created here.
void KeepRuntimeFolderIn(const std::string& folder) {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    const std::string runtime = folder + "/runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

namespace {

// Names of letter "A" as a Brazilian contact list has them.
constexpr const char* kFirst[] = {
    "Ana", "Adriana", "Alessandra", "Alice", "Aline", "Amanda", "Andréa", "Antônia", "Aparecida",
    "Augusta", "Aurora", "Abel", "Adão", "Ademir", "Adriano", "Afonso", "Alberto", "Alexandre",
    "Alfredo", "Amauri", "Anderson", "André", "Antônio", "Armando", "Arnaldo", "Artur", "Augusto",
    "Aílton"};
// Each middle name brings its own trailing space, so the empty one leaves no double space in the
// full name.
constexpr const char* kMiddle[] = {"", "Maria ", "José ", "Luiz "};
constexpr const char* kSurnames[] = {
    "Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima",
    "Gomes", "Costa", "Ribeiro", "Martins", "Carvalho", "Almeida", "Lopes", "Soares", "Fernandes",
    "Vieira", "Barbosa", "Rocha", "Dias", "Nascimento", "Andrade", "Moreira", "Nunes", "Marques",
    "Machado", "Mendes", "Freitas", "Cardoso", "Ramos", "Gonçalves", "Santana", "Teixeira",
    "Araújo", "Correia", "Cavalcanti", "Monteiro", "Moura"};
constexpr const char* kAreas[] = {"11", "21", "31", "41", "51", "61", "71", "81", "85", "19", "48", "62"};
constexpr const char* kMailHosts[] = {"gmail.com", "hotmail.com", "yahoo.com.br", "uol.com.br",
                                      "terra.com.br", "bol.com.br", "empresa.com.br", "outlook.com"};
constexpr const char* kNotes[] = {
    "Aniversário em março",
    "Ligar depois das 18h",
    "Cliente desde 2009; prefere contato por e-mail",
    "Vizinho do apartamento 302",
    "Dentista - consultório na Rua Augusta, 1500, sala 12",
    "Trabalha no banco, ramal 4471",
    "Primo da Lúcia",
    "Emprestou a furadeira em 12/05, devolver",
    "Contador da empresa. Pedir o balanço até o dia 20 de cada mês e confirmar o recebimento",
    "Não ligar aos domingos",
    "Encanador; atende emergências à noite, cobra taxa de visita",
    "Colega da faculdade de engenharia, turma de 1998",
};
constexpr int kFirstCount = std::size(kFirst);
constexpr int kMiddleCount = std::size(kMiddle);
constexpr int kSurnameCount = std::size(kSurnames);
// 28 x 4 x 40 x 40 = 179200 different full names. Adding or removing a name changes this count,
// which must stay prime to the 7919 used in Contact.
constexpr int kNames = kFirstCount * kMiddleCount * kSurnameCount * kSurnameCount;

// Lower case without accents, for the e-mail address.
std::string MailPart(const std::string& name) {
    // Each accented letter here is two bytes in UTF-8, which is why the loop compares and skips
    // two at a time. Capitals with accents are not listed, so a new name that has one needs an
    // entry.
    static const std::pair<const char*, char> kPlain[] = {
        {"á", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"à", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'},
        {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'}};
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        bool replaced = false;
        for (const auto& [accented, plain] : kPlain) {
            if (name.compare(i, 2, accented) == 0) {
                out += plain;
                i += 2;
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const char c = name[i++];
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Keeps the lowest `count` decimal digits, padded with zeros: 10562376 with 3 gives "376", and 7
// with 3 gives "007".
std::string Digits(unsigned value, int count) {
    std::string s(count, '0');
    for (int i = count - 1; i >= 0; --i, value /= 10) s[i] = static_cast<char>('0' + value % 10);
    return s;
}

}  // namespace

std::vector<std::string> Contact(int index) {
    // A spread of the index over the names (7919 is prime to their count),
    // so that the file's row order is not the names' order.
    const int n = static_cast<int>((static_cast<long long>(index) * 7919 + 12345) % kNames);
    // n is read as a number with mixed bases, one digit per list, so different n give different
    // names. For 12345: 25 of 28, 0 of 4, 30 of 40, and 2 for the last surname, which needs no
    // remainder because n is below kNames.
    const std::string first = kFirst[n % kFirstCount];
    const std::string middle = kMiddle[n / kFirstCount % kMiddleCount];
    const std::string surname1 = kSurnames[n / (kFirstCount * kMiddleCount) % kSurnameCount];
    const std::string surname2 = kSurnames[n / (kFirstCount * kMiddleCount * kSurnameCount)];
    // Figures that vary from contact to contact, reproducibly.
    const unsigned h = static_cast<unsigned>(n) * 2654435761u;
    const std::string area = kAreas[h % std::size(kAreas)];
    std::string home = "(" + area + ") 3" + Digits(h >> 8, 3) + "-" + Digits(h >> 4, 4);
    std::string mobile = "(" + area + ") 9" + Digits(h >> 12, 4) + "-" + Digits(h >> 2, 4);
    std::string mail = MailPart(first) + "." + MailPart(surname2) + "@" + kMailHosts[(h >> 5) % std::size(kMailHosts)];
    std::string note;
    // About six contacts in ten have a note; one in ten lacks the home number, two in ten the
    // e-mail and one in twenty the mobile number.
    if ((h >> 7) % 10 < 6) note = kNotes[(h >> 9) % std::size(kNotes)];
    if ((h >> 11) % 10 == 0) home.clear();
    if ((h >> 13) % 10 < 2) mail.clear();
    if ((h >> 17) % 20 == 0) mobile.clear();
    return {first + " " + middle + surname1 + " " + surname2, home, mobile, mail, note};
}

void MakeDataFolder(const std::string& root, int contacts) {
    // Past this count the spread would start over and repeat names.
    if (contacts > kNames) throw std::runtime_error("at most " + std::to_string(kNames) + " contacts");
    const std::filesystem::path folder = std::filesystem::path(root) / "banco";
    std::filesystem::create_directories(folder);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SQLite::Database db((folder / (std::string(1, letter) + ".db")).string(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(engine::kLetterTableLayout);
        if (letter != 'A') continue;
        // One transaction for all the rows spares SQLite a commit per insert. An exception before
        // the commit rolls them all back.
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT INTO contatos VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < contacts; ++i) {
            const std::vector<std::string> fields = Contact(i);
            for (int f = 0; f < 5; ++f) {
                // Bindings survive reset(), so an empty field has to be bound to null explicitly,
                // or it would keep the previous contact's value. Parameters count from 1, fields
                // from 0.
                if (fields[f].empty()) insert.bind(f + 1);  // no value: null, as the grid leaves it
                else insert.bind(f + 1, fields[f]);
            }
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
}

void PrintResult(const std::string& label, std::optional<double> program, std::optional<double> bare) {
    const auto text = [](std::optional<double> v) {
        char s[32] = "-";
        if (v) std::snprintf(s, sizeof s, "%.2f", *v);
        return std::string(s);
    };
    // No ratio without both sides or with a bare time of 0, which would divide by zero. 150
    // against 100 prints 1.50.
    const std::optional<double> ratio =
        program && bare && *bare > 0 ? std::optional<double>(*program / *bare) : std::nullopt;
    std::printf("RESULT\t%s\t%s\t%s\t%s\n", label.c_str(), text(program).c_str(), text(bare).c_str(),
                text(ratio).c_str());
    std::fflush(stdout);
}

int IntArgument(const char* text, const char* usage) {
    char* end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : 0;
    // The test for null comes first because `end` is only set when there was a text. "12x" fails
    // as `end` stops at the x, and a number too big for long comes back as its limit, which the
    // range rejects.
    if (!text || *end || value < 0 || value > 100'000'000) {
        std::fprintf(stderr, "usage: %s\n", usage);
        std::exit(2);
    }
    return static_cast<int>(value);
}

}  // namespace bench
