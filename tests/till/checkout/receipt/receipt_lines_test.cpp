// The small receipt's layout without a database: golden texts for the three
// usual widths, and the column rules that make a receipt line up on paper.
#include "till/checkout/receipt.h"

#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using till::receipt_columns;
using till::receipt_lines;
using till::ReceiptContent;
using till::ReceiptGoodsLine;

// A combined payment with a long Chinese name, quantities 1.5 and 0.33, a
// discount, a rounding, footers (one empty, one longer than the receipt) and
// further lines.
ReceiptContent full_receipt(int width) {
    // Only the width varies between calls, so the three goldens differ in layout alone.
    ReceiptContent c;
    c.width = width;
    c.title = "城南便利店";
    c.subheading = "欢迎光临";
    c.operator_number = "0001";
    c.till_number = "2";
    c.checkout_number = "JZ240307000001";
    // The goldens print this as "2024-3-7 09:05:03": month and day unpadded, the time parts padded
    // to two digits.
    c.printed_at = {2024, 3, 7, 9, 5, 3};
    // Each entry reads code, name, price, quantity, amount and per-unit discount. Traced in the
    // goldens: quantity 1.5 + 0.33 + 2 = 3.83, three lines give 3.00 pieces, and 3.75 + 3.96 +
    // 9.00 = 16.71. The biscuits' -0.5 on 2 units prints as a 1.00 discount.
    c.goods = {
        {"6900000000011", "矿泉水", "2.50", "1.5", "3.75", "0"},
        {"6900000000028", "进口特级精选黑森林巧克力蛋糕礼盒装", "12.000", "0.33000", "3.96", "0"},
        {"C3", "饼干", "5", "2", "9.00", "-0.5"},
    };
    // A combined payment puts the cash, card and voucher parts on their own lines under the
    // method's heading, each to two places: "11.5" prints as 11.50 and "5" as 5.00.
    c.payment_method = "联合结帐";
    c.tendered = "11.5";
    c.card = "5";
    c.voucher = "0.00";
    c.change = "0.5";
    c.rounding = "0.71";
    // The empty middle footer takes no line. The long third footer wraps at the width and its tail
    // is centred: at 24 columns "，谢谢合作" is 10 columns wide, so it gets (24 - 10) / 2 = 7 spaces.
    c.footers = {"谢谢惠顾", "", "请保留小票作为退换货凭证，谢谢合作"};
    // The further lines follow a dashed rule and are centred with the odd column dropped: "地址:
    // 城南路1号" is 15 columns wide, so at 24 it gets (24 - 15) / 2 = 4 spaces.
    c.other_lines = {"地址: 城南路1号", "营业时间 8:00-22:00"};
    return c;
}

// A plain cash sale of one short line: no discount, rounding, footers or
// further lines.
ReceiptContent cash_receipt(int width) {
    // This receipt has no title or subheading, and its discounts, rounding and footers are all
    // empty. It therefore opens on the operator line and ends with two blank lines alone.
    ReceiptContent c;
    c.width = width;
    c.operator_number = "0002";
    c.till_number = "1";
    c.checkout_number = "JZ1";
    c.printed_at = {2009, 12, 31, 23, 59, 9};
    c.goods = {{"A", "水", "2.5", "2", "5", ""}};
    c.payment_method = "现金";
    c.tendered = "10";
    c.change = "5";
    c.footers = {"", "", ""};
    return c;
}

// Every line, the last included, ends in "\n", so each golden ends in one too.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Columns [first, first + count) of a receipt line, counted in GBK bytes
// as the printer counts them.
std::string columns_of(const std::string& line, int first, int count) {
    // Slicing works on the GBK bytes, so a Chinese character takes two columns as on paper. The
    // slice is turned back to UTF-8 so it can be compared with literal text.
    const std::string gbk = platform::text::utf8_to_gbk(line);
    return platform::text::gbk_to_utf8(gbk.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

// The title never appears among the lines; the body opens on the subheading. A code and name wider
// than the name column stands on its own line with the figures below it. A line wider than the
// receipt wraps at exactly 24 columns.
const char* const golden_24 = "欢迎光临\n"
                              "0001 JZ240307000001\n"
                              "2024-3-7 09:05:03\n"
                              "收银机: 2   收银员: 0001\n"
                              "------------------------\n"
                              "货号/品名 单价 数量 小计\n"
                              "6900000000011/矿泉水\n"
                              "          2.50 1.5  3.75\n"
                              "6900000000028/进口特级精\n"
                              "选黑森林巧克力蛋糕礼盒装\n"
                              "         12.00 0.33 3.96\n"
                              "C3/饼干   5.00  2   9.00\n"
                              "------------------------\n"
                              "数量: 3.83 件数: 3.00\n"
                              "合计: 16.71\n"
                              "联合结帐:\n"
                              "付款额:      现金  11.50\n"
                              "储值卡:      储值卡 5.00\n"
                              "代金券:      代金券 0.00\n"
                              "折扣:        现金   1.00\n"
                              "抹零:        现金   0.71\n"
                              "找零:        现金   0.50\n"
                              "\n"
                              "\n"
                              "        谢谢惠顾\n"
                              "请保留小票作为退换货凭证\n"
                              "       ，谢谢合作\n"
                              "------------------------\n"
                              "    地址: 城南路1号\n"
                              "  营业时间 8:00-22:00\n";

const char* const golden_32 = "欢迎光临\n"
                              "0001 JZ240307000001\n"
                              "2024-3-7 09:05:03\n"
                              "收银机: 2           收银员: 0001\n"
                              "--------------------------------\n"
                              "货号/品名       单价  数量  小计\n"
                              "6900000000011/矿泉水\n"
                              "                2.50  1.5   3.75\n"
                              "6900000000028/进口特级精选黑森林\n"
                              "巧克力蛋糕礼盒装\n"
                              "               12.00 0.33   3.96\n"
                              "C3/饼干         5.00   2    9.00\n"
                              "--------------------------------\n"
                              "数量: 3.83 件数: 3.00\n"
                              "合计: 16.71\n"
                              "联合结帐:\n"
                              "付款额:      现金          11.50\n"
                              "储值卡:      储值卡         5.00\n"
                              "代金券:      代金券         0.00\n"
                              "折扣:        现金           1.00\n"
                              "抹零:        现金           0.71\n"
                              "找零:        现金           0.50\n"
                              "\n"
                              "\n"
                              "            谢谢惠顾\n"
                              "请保留小票作为退换货凭证，谢谢合\n"
                              "               作\n"
                              "--------------------------------\n"
                              "        地址: 城南路1号\n"
                              "      营业时间 8:00-22:00\n";

const char* const golden_40 = "欢迎光临\n"
                              "0001 JZ240307000001\n"
                              "2024-3-7 09:05:03\n"
                              "收银机: 2                   收银员: 0001\n"
                              "----------------------------------------\n"
                              "货号/品名           单价    数量    小计\n"
                              "6900000000011/矿泉水\n"
                              "                    2.50   1.5      3.75\n"
                              "6900000000028/进口特级精选黑森林巧克力蛋\n"
                              "糕礼盒装\n"
                              "                   12.00  0.33      3.96\n"
                              "C3/饼干             5.00    2       9.00\n"
                              "----------------------------------------\n"
                              "数量: 3.83 件数: 3.00\n"
                              "合计: 16.71\n"
                              "联合结帐:\n"
                              "付款额:      现金                  11.50\n"
                              "储值卡:      储值卡                 5.00\n"
                              "代金券:      代金券                 0.00\n"
                              "折扣:        现金                   1.00\n"
                              "抹零:        现金                   0.71\n"
                              "找零:        现金                   0.50\n"
                              "\n"
                              "\n"
                              "                谢谢惠顾\n"
                              "   请保留小票作为退换货凭证，谢谢合作\n"
                              "----------------------------------------\n"
                              "            地址: 城南路1号\n"
                              "          营业时间 8:00-22:00\n";

TEST(ReceiptLines, GoldenTextsForTheUsualWidths) {
    const struct {
        int width;
        const char* golden;
    } cases[] = {{24, golden_24}, {32, golden_32}, {40, golden_40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The goldens end in "\n" because joined terminates every line, so an extra or missing
        // trailing line shows up as a mismatch.
        EXPECT_EQ(joined(receipt_lines(full_receipt(c.width))), c.golden);
    }
}

TEST(ReceiptLines, ColumnsLineUpAtTheWidth) {
    // Price, quantity and amount columns: W x 3 / 16 rounded, halves up (24
    // and 40 fall on a half); the name takes the rest.
    const struct {
        // Traced: at 32 each figure column is 32 × 3 / 16 = 6 wide and the name takes 32 - 18 =
        // 14. At 24, 4.5 rounds up to 5 and leaves 9. At 30, 5.625 gives 6 and leaves 12.
        int width, name, figure;
    } cases[] = {{32, 14, 6}, {40, 16, 8}, {24, 9, 5}, {30, 12, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<std::string> lines = receipt_lines(cash_receipt(c.width));
        // The header, the goods line and the payment lines fill the width exactly.
        const std::string header = lines[4];
        EXPECT_EQ(receipt_columns(header), c.width) << header;
        // "单价" ends at the price column's right edge, so the padding after the 9-column "货号/品名" is
        // name - 9 + figure - 4. That gives 14 - 9 + 6 - 4 = 7 spaces at 32 and a single space at
        // 24.
        EXPECT_EQ(header.substr(0, header.find("单价")),
                  "货号/品名" + std::string(static_cast<std::size_t>(c.name - 9 + c.figure - 4), ' '));
        const std::string goods = lines[5];
        EXPECT_EQ(receipt_columns(goods), c.width) << goods;
        EXPECT_EQ(columns_of(goods, 0, c.name), "A/水" + std::string(static_cast<std::size_t>(c.name - 4), ' '));
        // Prices are right-aligned, so the four characters of "2.50" start four columns before
        // name + figure. The amount likewise ends at the width.
        EXPECT_EQ(columns_of(goods, c.name + c.figure - 4, 4), "2.50");
        EXPECT_EQ(columns_of(goods, c.width - 4, 4), "5.00");
        for (std::size_t i = 9; i < lines.size() && !lines[i].empty(); ++i)
            EXPECT_EQ(receipt_columns(lines[i]), c.width) << lines[i];
    }
}

TEST(ReceiptLines, APlainCashSale) {
    EXPECT_EQ(joined(receipt_lines(cash_receipt(32))), "0002 JZ1\n"
                                                       "2009-12-31 23:59:09\n"
                                                       "收银机: 1           收银员: 0002\n"
                                                       "--------------------------------\n"
                                                       "货号/品名       单价  数量  小计\n"
                                                       "A/水            2.50   2    5.00\n"
                                                       "--------------------------------\n"
                                                       "数量: 2.00 件数: 1.00\n"
                                                       "合计: 5.00\n"
                                                       "付款:        现金          10.00\n"
                                                       "找零:        现金           5.00\n"
                                                       "\n"
                                                       "\n");
}

// At 32 the name column is 14 wide. "123456789/饼干" is 9 + 1 + 4 = 14 columns and keeps its
// figures; one more digit makes 15 and pushes them to the next line, aligned as before.
TEST(ReceiptLines, AHeadOfExactlyTheNameWidthStaysOnItsLine) {
    ReceiptContent c = cash_receipt(32);
    c.goods = {{"123456789", "饼干", "5", "1", "5", "0"},     // 14 columns: fits
               {"1234567890", "饼干", "5", "1", "5", "0"}};   // 15: numbers go below
    const std::vector<std::string> lines = receipt_lines(c);
    EXPECT_EQ(lines[5], "123456789/饼干  5.00   1    5.00");
    EXPECT_EQ(lines[6], "1234567890/饼干");
    EXPECT_EQ(lines[7], "                5.00   1    5.00");
    EXPECT_EQ(lines[8], std::string(32, '-'));
}

TEST(ReceiptLines, QuantitiesAndDiscounts) {
    const struct {
        std::string quantity, discount;
        std::string shown_quantity;   // in its centred column
        std::string discount_line;    // empty: none
    } cases[] = {
        {"1", "0", "   1  ", ""},
        {"1.5", "0", "  1.5 ", ""},
        {"0.333", "0", " 0.33 ", ""},
        {"3", "-2.00", "   3  ", "折扣:        现金           6.00"},
        {"2", "0.25", "   2  ", "折扣:        现金          -0.50"},   // a surcharge prints negative
    };
    // At 32 the quantity column starts at 14 + 6 = 20 and is 6 wide. Quantities show at most two
    // places without trailing zeros, centred with the spare column on the left: "1" gets 3 spaces
    // before it and 2 after. The discount line is the per-unit discount times the quantity with
    // its sign flipped: -2.00 × 3 prints 6.00, and 0.25 × 2 prints -0.50.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity + " " + c.discount);
        ReceiptContent content = cash_receipt(32);
        content.goods = {{"A", "水", "2.5", c.quantity, "1", c.discount}};
        const std::vector<std::string> lines = receipt_lines(content);
        EXPECT_EQ(columns_of(lines[5], 20, 6), c.shown_quantity);
        const bool has_discount = lines[10].rfind("折扣", 0) == 0;
        EXPECT_EQ(has_discount ? lines[10] : std::string(), c.discount_line);
    }
}

TEST(ReceiptLines, SingleMethodsShowTheAmountTendered) {
    // "付款: " plus 7 spaces fills 13 columns, then comes the method, then padding so "10.00" ends
    // at 32. For "现金", which is 4 columns wide, that is 32 - 13 - 4 - 5 = 10 spaces.
    for (const char* method : {"现金", "储值卡", "代金券"}) {
        ReceiptContent c = cash_receipt(32);
        c.payment_method = method;
        const std::vector<std::string> lines = receipt_lines(c);
        EXPECT_EQ(lines[9], "付款: " + std::string(7, ' ') + method +
                                std::string(static_cast<std::size_t>(32 - 13 - receipt_columns(method) - 5), ' ') +
                                "10.00");
    }
}

TEST(ReceiptLines, TheBodyGoesToThePrinterWithCrLf) {
    // Empty lines are kept as bare CRLF, and the last line is terminated too.
    EXPECT_EQ(till::receipt_text({"a", "", "收银"}), "a\r\n\r\n收银\r\n");
    // Widths are GBK bytes: two per Chinese character, one per ASCII one.
    EXPECT_EQ(receipt_columns("货号/品名"), 9);
    EXPECT_EQ(receipt_columns("，"), 2);
    EXPECT_EQ(receipt_columns(""), 0);
}

} // namespace
