// The member records of the sales stored before sales kept them. A till
// sale made for a member records what it did to the member (会员记录, with
// its lines in 会员记录明细, written by the till's member account), and the
// till's return undoes the sale from that record; a sale stored before the
// records existed has none, and its return would take the goods back and
// leave the points they earned. The upgrade writes each such sale's record
// from what the sale stored, as the return before the records read it:
//   - the sale: its checkout (客户结帐, 销售商品, 已结帐) names the member
//     ([会员编号]) and the amount the points were counted on ([应收帐款]);
//   - the rule: the member's category and the level its [备注] names (the
//     level before its last sale), else the level it holds, in member_jffs;
//     the points are the whole steps of the amount, the remainder carried in
//     taken as none;
//   - the gifts: each member gift issue line of the sale handed to that
//     member that no record names yet, at the points its member_gift rule
//     asks (the member's own rule, else the level it holds, else the level
//     its [备注] names) where that rule pays with points;
//   - the card: the sale's receipts from the stored-value card; the
//     cash-back: the sale's collection (客户结帐_fx), unless a later record
//     collected it;
//   - the till's returns of the sale stored without a record (a return the
//     till locked, 已锁定, took back points as it went): each gets a return
//     record of its amount, so that a later return counts what they took.
// A sale whose member is no longer on file gets no record: there is no
// category or level to read its rule by.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }

namespace common {

// Writes the records, in the caller's transaction. `written` receives how
// many sales were given a record, `left` how many were not, per reason.
// False after the first failed read or write (the driver's words in the
// database's last error).
bool record_older_member_sales(platform::db::Database& db, long long& written,
                               std::vector<std::pair<long long, std::string>>& left);

} // namespace common
