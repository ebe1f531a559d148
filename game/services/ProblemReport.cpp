/*
 * Gathers diagnostic entries in memory, packs them into a tar and saves it in the data folder.
 * write() drives the work: contents() collects the generated texts and then the files on disk, and
 * makeTar() turns the name and data pairs into 512-byte blocks. pruneOld() comes last, after a
 * successful save, so a failed report costs no older one.
 */
#include "game/services/ProblemReport.h"

#include "engine/core/SafeFile.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/store/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace iw::game {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "ironwing-report/";
// A log that grew without bound is cut to its end: the latest lines matter most.
constexpr size_t kMaxFileBytes = 8u << 20;
// Each report holds up to a few logs' worth: older ones go, so reporting again never fills the disk.
constexpr size_t kReportsKept = 5;

std::string utc(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

bool readCapped(const fs::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    // The cut counts bytes, not lines, so the first line kept may be a partial one.
    if (out.size() > kMaxFileBytes) out = "[... cut to the last 8 MB ...]\n" + out.substr(out.size() - kMaxFileBytes);
    return true;
}

// Only the folder's own regular files: a link could lead out of it.
bool plainFile(const fs::path& p) {
    std::error_code ec;
    // symlink_status describes the link itself, where status would follow it. If the query fails
    // the type is not regular, so the file is left out.
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// Reports end in .tar, which matches neither rule, so an earlier report is never packed into a new
// one.
bool wanted(const std::string& name) {
    if (name == "ironwing.log" || name.starts_with("ironwing.log.")) return true;
    return name.ends_with(".json"); // the stored values and the settings files written beside them
}

// A number as zero-padded octal filling `width - 1` digits and a NUL; too big a number fails.
void octal(char* field, size_t width, unsigned long long value) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(width - 1), value);
    // snprintf returns the length it needed. At width 8 the mode 0644 becomes "0000644" and a NUL;
    // at width 12 there are 11 digits, enough for sizes below 8 GiB.
    if (n < 0 || static_cast<size_t>(n) >= width) throw std::invalid_argument("tar field overflow");
    std::memcpy(field, buf, static_cast<size_t>(n) + 1);
}

bool isReportName(const std::string& n) {
    return n.starts_with("problem-report-") && n.ends_with(".tar");
}

// Names carry their UTC time, so they sort oldest first.
void pruneOld(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> reports;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (isReportName(e.path().filename().string()) && plainFile(e.path())) reports.push_back(e.path());
    if (reports.size() <= kReportsKept) return;
    std::sort(reports.begin(), reports.end());
    // With seven reports, i + 5 < 7 holds for 0 and 1, so the two oldest go. Adding on the left
    // avoids an unsigned subtraction.
    for (size_t i = 0; i + kReportsKept < reports.size(); ++i) fs::remove(reports[i], ec);
}

} // namespace

std::string makeTar(const std::vector<std::pair<std::string, std::string>>& files, std::time_t mtime) {
    std::string out;
    for (const auto& [name, data] : files) {
        // The name field is 100 bytes, and a name of exactly that length fills it without a NUL,
        // which ustar allows.
        if (name.empty() || name.size() > 100) throw std::invalid_argument("tar entry name '" + name + "' is empty or too long");
        char h[512];
        std::memset(h, 0, sizeof h);
        std::memcpy(h, name.data(), name.size());
        octal(h + 100, 8, 0644);
        // Owner and group are written as 0, so the player's own ids do not enter the archive.
        octal(h + 108, 8, 0);
        octal(h + 116, 8, 0);
        octal(h + 124, 12, data.size());
        // A time before 1970 would become a huge unsigned number and overflow the field, so it is
        // raised to 0.
        octal(h + 136, 12, static_cast<unsigned long long>(std::max<std::time_t>(mtime, 0)));
        h[156] = '0';
        // The six bytes include the literal's NUL; the version "00" after it has none.
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        std::memcpy(h + 265, "ironwing", 8);
        std::memcpy(h + 297, "ironwing", 8);
        // The checksum counts its own field as spaces.
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        // Bytes are summed as unsigned: where char is signed, a name byte above 127 would
        // otherwise be subtracted.
        for (unsigned char c : h) sum += c;
        // Six digits and a NUL take seven of the eight bytes; the space after them fills the last.
        std::snprintf(h + 148, 8, "%06o", sum);
        h[155] = ' ';
        out.append(h, sizeof h);
        out += data;
        // Data is padded to whole blocks: 700 bytes get 324 zeros, and 1024 get none because of
        // the outer modulo.
        out.append((512 - data.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of a tar.
    out.append(1024, '\0');
    return out;
}

std::vector<std::pair<std::string, std::string>> ProblemReport::contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::string about = "Ironwing " + (version.empty() ? std::string("(unknown version)") : version) + "\n";
    about += "report written " + utc("%Y-%m-%d %H:%M:%S UTC") + "\n\n" + machine;
    if (!about.ends_with('\n')) about += '\n';
    files.emplace_back(std::string(kRoot) + "machine.txt", about);

    nlohmann::json stored = KeyValueStore::hasGlobal() ? KeyValueStore::global().toJson() : nlohmann::json::object();
    files.emplace_back(std::string(kRoot) + "stored-values.json", stored.dump(2) + "\n");
    const GraphicsSettings& g = GraphicsSettings::current();
    nlohmann::json graphics = {{"quality", GraphicsSettings::name(g.quality)}, {"renderScale", g.renderScale},
                               {"shadows", g.shadows},         {"ambientOcclusion", g.ambientOcclusion},
                               {"bloom", g.bloom},             {"particleDensity", g.particleDensity},
                               {"frameRateCap", g.frameRateCap}, {"vsync", g.vsync}};
    files.emplace_back(std::string(kRoot) + "graphics.json", graphics.dump(2) + "\n");

    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (wanted(e.path().filename().string()) && plainFile(e.path())) found.push_back(e.path());
    // Directory order is unspecified; sorting gives the entries a stable order.
    std::sort(found.begin(), found.end());
    // The newest replay: names start with their UTC time.
    std::vector<fs::path> replays;
    for (const auto& e : fs::directory_iterator(folder / "replays", ec)) {
        std::string n = e.path().filename().string();
        if (n.starts_with("attempt-") && n.ends_with(".json") && plainFile(e.path())) replays.push_back(e.path());
    }
    if (!replays.empty()) found.push_back(*std::max_element(replays.begin(), replays.end()));
    for (const fs::path& p : found) {
        std::string name = std::string(kRoot) + "data/" + fs::relative(p, folder, ec).generic_string();
        std::string data;
        // makeTar() throws on a name over 100 bytes and the whole report would be lost, so such a
        // file is skipped, as is one that cannot be opened.
        if (name.size() <= 100 && readCapped(p, data)) files.emplace_back(name, std::move(data));
    }
    return files;
}

fs::path ProblemReport::write(const fs::path& folder) {
    fs::path file = folder / ("problem-report-" + utc("%Y%m%d-%H%M%S") + ".tar");
    std::string tar = makeTar(contents(folder), std::time(nullptr));
    // The returned text is the error; empty means the file was saved.
    if (std::string err = writeFileAtomically(file, tar); !err.empty()) throw std::runtime_error(err);
    pruneOld(folder);
    return file;
}

} // namespace iw::game
