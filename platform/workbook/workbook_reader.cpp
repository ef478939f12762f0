/*
 * Opens .xls and .xlsx workbooks behind one WorkbookReader interface and turns a sheet into rows
 * of texts. open_workbook picks the reader by the file's first bytes. The .xls reader asks freexl
 * for each cell. The .xlsx reader unpacks zip members and parses them with QXmlStreamReader,
 * loading shared strings and date styles once, on the first sheet read. Both readers check
 * WorkbookLimits before and while reading, pass a read sheet through tidy, and report failures as
 * Chinese texts in the error argument. sheet_column_titles turns a first row into distinct column
 * titles.
 */
#include "platform/workbook/workbook_reader.h"

#include "platform/text/text.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace platform::workbook {

namespace {

// The message names the file path and the per-sheet cell limit from WorkbookLimits.
std::string too_large(const std::string& path) {
    return "工作簿" + path + "太大，超出可读取的范围（每个工作表最多" + std::to_string(WorkbookLimits::sheet_cells) +
           "个单元格），未读取";
}

// Would the sheet, its rows padded to the widest, hold more cells than a
// sheet may?
bool beyond_cell_limit(const SheetRows& rows) {
    // Measures what tidy would keep: each row's length without trailing empty cells, counting only
    // rows with something left. The product is taken in long double so it cannot overflow. E.g.
    // rows used up to 2, 0 and 5 cells give width 5 times 2 kept rows, 10 cells.
    std::size_t width = 0, kept = 0;
    for (const auto& row : rows) {
        std::size_t used = row.size();
        while (used > 0 && row[used - 1].empty()) --used;
        if (used == 0) continue;
        width = std::max(width, used);
        ++kept;
    }
    return static_cast<long double>(width) * static_cast<long double>(kept) >
           static_cast<long double>(WorkbookLimits::sheet_cells);
}

// Pads every row to the widest one and leaves out rows with no text at all.
SheetRows tidy(SheetRows rows) {
    // E.g. rows {a,,}, {,,} and {b,c} become {a,""} and {b,c}: trailing empties are trimmed, the
    // all-empty row is dropped, then each row is padded to width 2. Empty rows between others are
    // dropped too, so row positions are not kept.
    std::size_t width = 0;
    SheetRows kept;
    for (auto& row : rows) {
        while (!row.empty() && row.back().empty()) row.pop_back();
        if (row.empty()) continue;
        width = std::max(width, row.size());
        kept.push_back(std::move(row));
    }
    for (auto& row : kept) row.resize(width);
    return kept;
}

// ---------------------------------------------------------------- .xls

class XlsReader : public WorkbookReader {
public:
    // Owns the freexl handle and closes it in the destructor, hence no copies. Sheet names are
    // read up to the first failure, so names_ may hold fewer than the reported count.
    XlsReader(const void* handle, std::string path) : handle_(handle), path_(std::move(path)) {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
            names_.emplace_back(name ? name : "");
        }
    }
    ~XlsReader() override { freexl_close(handle_); }
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    std::vector<std::string> sheet_names() const override { return names_; }

    std::optional<SheetRows> sheet_rows(int sheet, std::string& error) override {
        if (sheet < 0 || sheet >= static_cast<int>(names_.size())) {
            error = "工作表不存在";
            return std::nullopt;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK) {
            error = "工作表无法读取";
            return std::nullopt;
        }
        // The whole grid is checked against the cell limit before any cell is read; the product is
        // taken in long long so it cannot overflow.
        if (static_cast<long long>(rows) * columns > WorkbookLimits::sheet_cells) {
            error = too_large(path_);
            return std::nullopt;
        }
        SheetRows result;
        for (unsigned int r = 0; r < rows; ++r) {
            std::vector<std::string> row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value{};
                // A cell freexl cannot give counts as empty rather than failing the sheet.
                if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) {
                    row.emplace_back();
                    continue;
                }
                switch (value.type) {
                // Numbers become text through number_text, while dates and times keep the text
                // freexl gives.
                case FREEXL_CELL_INT: row.push_back(text::number_text(value.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: row.push_back(text::number_text(value.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: row.emplace_back(value.value.text_value ? value.value.text_value : ""); break;
                default: row.emplace_back(); break;
                }
            }
            result.push_back(std::move(row));
        }
        return tidy(std::move(result));
    }

private:
    const void* handle_;
    std::string path_;
    std::vector<std::string> names_;
};

// ---------------------------------------------------------------- .xlsx

class Zip {
public:
    // Owns the libzip archive; zip_discard closes it without writing anything back.
    explicit Zip(zip_t* archive) : archive_(archive) {}
    ~Zip() { zip_discard(archive_); }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    long long entries() const { return zip_get_num_entries(archive_, 0); }
    // Is the member larger, unpacked, than a part may be?
    bool too_large(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A member that cannot be stated or has no known size is not counted as too large here;
        // read then reports it as missing.
        return zip_stat(archive_, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
               stat.size > static_cast<zip_uint64_t>(WorkbookLimits::part_bytes);
    }
    // The member's bytes; nullopt when it is not there, cannot be read or
    // is larger than a part may be.
    std::optional<QByteArray> read(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(archive_, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
        if (stat.size > static_cast<zip_uint64_t>(WorkbookLimits::part_bytes)) return std::nullopt;
        zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
        if (!file) return std::nullopt;
        // The buffer is sized from the stated size and the read must fill it exactly; a short or
        // failed read gives nullopt.
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) return std::nullopt;
        return bytes;
    }

private:
    zip_t* archive_;
};

// A missing attribute reads as an empty string.
std::string attribute(const QXmlStreamReader& xml, const char* name) {
    return xml.attributes().value(QLatin1String(name)).toString().toStdString();
}

// "BC12" -> column 54 (from 0); -1 when the reference has no letters.
int column_of_reference(const std::string& reference) {
    // Letters are read as base-26 digits with A as 1, stopping at the first non-letter: "BC" gives
    // 2*26+3=55, so index 54. Passing 16384 returns -1 at once, which also keeps the sum from
    // growing further.
    int column = 0;
    bool any = false;
    for (char ch : reference) {
        if (ch >= 'A' && ch <= 'Z') column = column * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z') column = column * 26 + (ch - 'a' + 1);
        else break;
        any = true;
        if (column > 16384) return -1;
    }
    return any ? column - 1 : -1;
}

// Built-in number formats that show dates or times.
bool builtin_date_format(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// A custom format shows a date when it has a date or time letter outside
// quoted texts, escapes and [colour] sections.
bool custom_date_format(const std::string& code) {
    // Walks the code once. A double quote toggles quoted text, and a backslash, underscore or
    // asterisk skips the next character. Brackets are counted so letters inside a section like
    // [Red] are ignored. E.g. "yyyy-mm-dd" is a date, while "0.00" and "[Red]0" are not.
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (ch == '\\' || ch == '_' || ch == '*') ++i;
        else if (ch == '[') ++bracket;
        else if (ch == ']') bracket = std::max(0, bracket - 1);
        else if (bracket == 0 && std::string_view("yYmMdDhHsS").find(ch) != std::string_view::npos) return true;
    }
    return false;
}

// A serial day number of the workbook as yyyy-mm-dd (and hh:mm:ss when it
// has a fraction).
std::string date_text(double serial, bool base_1904) {
    // Non-finite, negative or too large serials are shown as plain numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return text::number_text(serial);
    long long days = static_cast<long long>(std::floor(serial));
    // The fraction of a day becomes whole seconds, and a fraction rounding up to 86400 carries
    // into the next day. E.g. 0.5 gives day 0 and 43200 seconds, shown as 12:00:00.
    long long seconds = std::llround((serial - std::floor(serial)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Days from 1970-01-01; the 1900 system counts a 29 February 1900 that
    // never was, so serials from 61 on are one too high.
    long long z = base_1904 ? days + 1462 - 25569 : (days < 61 ? days + 1 : days) - 25569;
    // Civil date from a day count (Howard Hinnant's algorithm).
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    char buffer[128];
    // A whole serial shows only the date, a serial below one shows only the time, and anything
    // else shows both.
    if (seconds == 0 && serial == std::floor(serial))
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
    else if (days == 0)
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day,
                      seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

// The text of an <si> or <is> element: its <t> texts, phonetic runs left out.
std::string string_item(QXmlStreamReader& xml) {
    // Expects the reader on the <si> or <is> start element, and reads up to the end element of
    // that same name.
    const QString end = xml.name().toString();
    std::string text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The depth counter keeps <t> texts inside phonetic runs out. All other <t> texts are
            // joined in order, e.g. rich-text runs "ab" and "c" give "abc".
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh")) --phonetic;
            else if (xml.name() == end) break;
        }
    }
    return text;
}

class XlsxReader : public WorkbookReader {
public:
    struct Sheet {
        std::string name;
        std::string member;   // the sheet's part in the archive
    };

    // One archive serves every sheet read; shared strings and styles are loaded lazily by the
    // first sheet_rows call.
    XlsxReader(std::unique_ptr<Zip> zip, std::vector<Sheet> sheets, bool base_1904, std::string path)
        : zip_(std::move(zip)), sheets_(std::move(sheets)), base_1904_(base_1904), path_(std::move(path)) {}

    std::vector<std::string> sheet_names() const override {
        std::vector<std::string> names;
        for (const auto& sheet : sheets_) names.push_back(sheet.name);
        return names;
    }

    std::optional<SheetRows> sheet_rows(int sheet, std::string& error) override {
        if (sheet < 0 || sheet >= static_cast<int>(sheets_.size())) {
            error = "工作表不存在";
            return std::nullopt;
        }
        // Shared parts are loaded first so cell values can be resolved while the sheet is parsed.
        if (!load_shared_parts(error)) return std::nullopt;
        const std::string& member = sheets_[static_cast<std::size_t>(sheet)].member;
        if (zip_->too_large(member)) {
            error = too_large(path_);
            return std::nullopt;
        }
        const std::optional<QByteArray> bytes = zip_->read(member);
        if (!bytes) {
            error = "工作表无法读取";
            return std::nullopt;
        }
        SheetRows rows;
        QXmlStreamReader xml(*bytes);
        int row_index = -1;
        long long cells = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("row")) {
                const long long number = text::to_integer(attribute(xml, "r"));
                // A row's r attribute gives its 1-based number, capped at 1048576; a row without
                // one follows the previous row. E.g. r="5" sets index 4 and grows rows to 5
                // entries, the first four empty until filled.
                row_index = number > 0 ? static_cast<int>(std::min<long long>(number, 1048576)) - 1 : row_index + 1;
                if (static_cast<int>(rows.size()) <= row_index) rows.resize(static_cast<std::size_t>(row_index) + 1);
                next_column_ = 0;
            } else if (xml.name() == QLatin1String("c") && row_index >= 0) {
                // A cell without an r attribute is placed just after the previous cell of the same
                // row.
                int column = column_of_reference(attribute(xml, "r"));
                if (column < 0) column = next_column_;
                next_column_ = column + 1;
                // A cell far out makes its whole row that wide.
                cells += column + 1;
                // The running sum is an upper bound of the padded grid: a lone cell at index 16383
                // counts 16384 on its own, so a sheet of far-out cells stops early.
                if (cells > WorkbookLimits::sheet_cells) {
                    error = too_large(path_);
                    return std::nullopt;
                }
                std::string value = cell_text(xml);
                auto& row = rows[static_cast<std::size_t>(row_index)];
                if (static_cast<int>(row.size()) <= column) row.resize(static_cast<std::size_t>(column) + 1);
                row[static_cast<std::size_t>(column)] = std::move(value);
            }
        }
        // A damaged sheet fails as a whole, and rows read before the error are discarded.
        if (xml.hasError()) {
            error = "工作表内容损坏：" + xml.errorString().toStdString();
            return std::nullopt;
        }
        // The exact padded size is checked again once the rows are known, as tidy would build
        // them.
        if (beyond_cell_limit(rows)) {
            error = too_large(path_);
            return std::nullopt;
        }
        return tidy(std::move(rows));
    }

private:
    // Reads the cell's value; the reader ends on the cell's end element.
    std::string cell_text(QXmlStreamReader& xml) {
        // The t attribute picks how the value is read, and s indexes the style list built from
        // cellXfs.
        const std::string type = attribute(xml, "t");
        const long long style = text::to_integer(attribute(xml, "s"));
        std::string raw;
        bool inline_text = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // Other child elements, such as a formula, are skipped, so only the stored value
                // or the inline text counts.
                if (xml.name() == QLatin1String("v")) raw = xml.readElementText().toStdString();
                else if (xml.name() == QLatin1String("is")) {
                    raw = string_item(xml);
                    inline_text = true;
                } else xml.skipCurrentElement();
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) break;
        }
        // Inline strings, formula strings and error values are returned as written.
        if (inline_text || type == "inlineStr" || type == "str" || type == "e") return raw;
        if (type == "s") {
            // A shared-string index outside the loaded list gives an empty text.
            const long long index = text::to_integer(raw);
            return index >= 0 && index < static_cast<long long>(strings_.size())
                       ? strings_[static_cast<std::size_t>(index)]
                       : "";
        }
        if (type == "b") return raw == "1" ? "TRUE" : "FALSE";
        if (raw.empty()) return raw;
        const double number = text::to_number(raw);
        // A number whose style is marked as a date goes to date_text. Any other number, including
        // one whose style index is outside the list, goes through number_text.
        if (style >= 0 && style < static_cast<long long>(date_styles_.size()) &&
            date_styles_[static_cast<std::size_t>(style)])
            return date_text(number, base_1904_);
        return text::number_text(number);
    }

    bool load_shared_parts(std::string& error) {
        if (loaded_) return true;
        // Both parts are checked against the size limit before either is read. A missing part is
        // allowed and leaves its list empty.
        for (const char* part : {"xl/sharedStrings.xml", "xl/styles.xml"}) {
            if (zip_->too_large(part)) {
                error = too_large(path_);
                return false;
            }
        }
        if (const auto bytes = zip_->read("xl/sharedStrings.xml")) {
            QXmlStreamReader xml(*bytes);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
                    // On reaching the shared-string cap the list is cleared and the sheet read
                    // fails.
                    if (static_cast<long long>(strings_.size()) >= WorkbookLimits::shared_strings) {
                        strings_.clear();
                        error = too_large(path_);
                        return false;
                    }
                    strings_.push_back(string_item(xml));
                }
            }
            if (xml.hasError()) {
                error = "共享文本损坏：" + xml.errorString().toStdString();
                return false;
            }
        }
        if (const auto bytes = zip_->read("xl/styles.xml")) {
            std::map<int, bool> custom;
            QXmlStreamReader xml(*bytes);
            bool in_cell_formats = false;
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    // The map must hold a custom format before the xf entries that use it are met;
                    // a format read later is not applied.
                    if (xml.name() == QLatin1String("numFmt"))
                        custom[static_cast<int>(text::to_integer(attribute(xml, "numFmtId")))] =
                            custom_date_format(attribute(xml, "formatCode"));
                    else if (xml.name() == QLatin1String("cellXfs")) in_cell_formats = true;
                    else if (xml.name() == QLatin1String("xf") && in_cell_formats) {
                        const int id = static_cast<int>(text::to_integer(attribute(xml, "numFmtId")));
                        const auto found = custom.find(id);
                        // An xf's format id is looked up among the custom formats first, then
                        // among the built-in date ids, e.g. id 14 counts as a date and id 2 does
                        // not.
                        date_styles_.push_back(found != custom.end() ? found->second : builtin_date_format(id));
                    }
                } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                    in_cell_formats = false;
                }
            }
        }
        loaded_ = true;
        return true;
    }

    std::unique_ptr<Zip> zip_;
    std::vector<Sheet> sheets_;
    bool base_1904_;
    std::string path_;
    bool loaded_ = false;
    std::vector<std::string> strings_;
    std::vector<bool> date_styles_;
    int next_column_ = 0;
};

// The archive path of a relationship target given relative to xl/.
std::string member_path(const std::string& target) {
    // A leading slash means a path from the archive root; anything else is relative to xl/. E.g.
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "../data/s.xml" gives
    // "data/s.xml".
    if (!target.empty() && target.front() == '/') return target.substr(1);
    std::string path = "xl/" + target;
    // Resolve "../" steps.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A ".." removes the previous part, and empty or "." parts are dropped, so doubled slashes
        // collapse.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

std::unique_ptr<WorkbookReader> open_xlsx(const std::string& path, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        error = "文件不是有效的Excel工作簿";
        return nullptr;
    }
    auto zip = std::make_unique<Zip>(archive);
    // The entry count and the sizes of the two structure parts are checked before anything is
    // unpacked.
    if (zip->entries() > WorkbookLimits::archive_entries || zip->too_large("xl/workbook.xml") ||
        zip->too_large("xl/_rels/workbook.xml.rels")) {
        error = too_large(path);
        return nullptr;
    }
    const auto workbook = zip->read("xl/workbook.xml");
    const auto relations = zip->read("xl/_rels/workbook.xml.rels");
    if (!workbook || !relations) {
        error = "文件不是有效的Excel工作簿";
        return nullptr;
    }
    // Relationship ids map to their targets; a later duplicate id overwrites an earlier one.
    std::map<std::string, std::string> targets;
    {
        QXmlStreamReader xml(*relations);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship"))
                targets[attribute(xml, "Id")] = attribute(xml, "Target");
        }
        if (xml.hasError()) {
            error = "工作簿结构损坏：" + xml.errorString().toStdString();
            return nullptr;
        }
    }
    std::vector<XlsxReader::Sheet> sheets;
    bool base_1904 = false;
    {
        QXmlStreamReader xml(*workbook);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const std::string flag = attribute(xml, "date1904");
                // Only the values 1 and true switch the workbook to the 1904 day count.
                base_1904 = flag == "1" || flag == "true";
            } else if (xml.name() == QLatin1String("sheet")) {
                // The relationship id is r:id in the relationships namespace.
                std::string id;
                // Any attribute whose local name is id matches, whatever its prefix.
                for (const auto& a : xml.attributes())
                    if (a.name() == QLatin1String("id")) id = a.value().toString().toStdString();
                const auto target = targets.find(id);
                if (target == targets.end()) continue;   // a chart sheet or a broken link: not a table
                sheets.push_back({attribute(xml, "name"), member_path(target->second)});
            }
        }
        if (xml.hasError()) {
            error = "工作簿结构损坏：" + xml.errorString().toStdString();
            return nullptr;
        }
    }
    // Sheets keep their order in the workbook part, and that order is the index sheet_rows takes.
    return std::make_unique<XlsxReader>(std::move(zip), std::move(sheets), base_1904, path);
}

std::unique_ptr<WorkbookReader> open_xls(const std::string& path, std::string& error) {
    const void* handle = nullptr;
    // On failure freexl may still hand back a handle, so it is closed here.
    const int code = freexl_open(path.c_str(), &handle);
    if (code != FREEXL_OK) {
        if (handle) freexl_close(handle);
        error = "文件不是有效的Excel工作簿";
        return nullptr;
    }
    unsigned int password = 0;
    // A password-protected workbook is closed and refused before any sheet is read.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle);
        error = "工作簿有密码保护";
        return nullptr;
    }
    return std::make_unique<XlsReader>(handle, path);
}

} // namespace

std::unique_ptr<WorkbookReader> open_workbook(const std::string& path, std::string& error) {
    // Only the first eight bytes are read to tell the formats apart, and the file is closed before
    // a library opens it by path.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "文件不存在或无法打开";
        return nullptr;
    }
    unsigned char magic[8] = {};
    file.read(reinterpret_cast<char*>(magic), sizeof magic);
    const std::streamsize got = file.gcount();
    file.close();
    static const unsigned char compound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // A full match of the eight-byte table goes to freexl, and a file starting with P, K, 3, 4
    // goes to libzip. Files shorter than four bytes match neither and are refused.
    if (got == 8 && std::equal(magic, magic + 8, compound)) return open_xls(path, error);
    if (got >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4) return open_xlsx(path, error);
    error = "文件不是Excel工作簿";
    return nullptr;
}

std::vector<std::string> sheet_column_titles(const SheetRows& rows) {
    std::vector<std::string> titles;
    if (rows.empty()) return titles;
    std::set<std::string> taken;
    // There is one title per cell of the first row, trimmed. An empty cell is named F plus its
    // 1-based position.
    for (std::size_t i = 0; i < rows.front().size(); ++i) {
        const std::string position = std::to_string(i + 1);
        std::string title = text::trim(rows.front()[i]);
        if (title.empty()) title = "F" + position;
        // Bindings find their column by title: a title met before takes its
        // position, so no two columns answer to one title.
        while (taken.count(title)) title += "(" + position + ")";
        taken.insert(title);
        titles.push_back(title);
    }
    return titles;
}

} // namespace platform::workbook
