/*
 * Writes the member and status records around a checkout: the hang list entry of a parked sale,
 * the 已锁定/已解锁 status of the documents behind a checkout, and a document's [状态] through its form
 * definition. lock_sales_documents reads the checkout's type and document number. It then calls
 * set_document_status for each document behind it before updating the checkout's own [货单状态]. Every
 * function here returns false at the first failed write, and the later writes are not attempted.
 */
#include "common/documents/locked_status.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/writing.h"
#include "common/messages.h"
#include "platform/db/database.h"

namespace common {

using namespace writing;

bool save_member_suspended_sale(Database& db, bool member_attached, bool posting, const std::string& checkout_number,
                                const std::string& member_number, const std::string& member_name, bool existing) {
    const std::string table = "list_sk_hygd";
    const std::string where = sql_eq(db, "客户结帐单编号", checkout_number);
    // A resumed sale's entry goes whatever member it had: posted, or parked
    // again with another member or none, it must not come back with the old
    // one. A new sale has none yet.
    if (existing && !delete_rows(db, table, where)) return false;
    // Posting, having no member attached, or an empty member number all leave no entry; for a
    // resumed sale the old entry has been deleted by this point.
    if (posting || !member_attached || member_number.empty()) return true;

    // The member's 分类码 is read from the member object table and stored with the entry.
    const std::string category =
        db_read_field_eq(db, object_table_name(db, "会员"), "分类码", "会员编号", member_number);
    // 挂单日期 is the current local date and 经办人 the current user at the moment of parking.
    return db_insert(db, table,
                     sql_values(db, table,
                                {{"客户结帐单编号", checkout_number},
                                 {"分类码", category},
                                 {"会员编号", member_number},
                                 {"会员名称", member_name},
                                 {"挂单日期", sql_date_text(now_local())},
                                 {"经办人", read_current_user()}}));
}

bool lock_sales_documents(Database& db, const std::string& checkout_number, int mode,
                          std::optional<bool> show_message) {
    // Only mode 1 locks; 0, 2 or any other value unlocks.
    const bool locking = mode == 1;
    const std::string status = locking ? "已锁定" : "已解锁";
    const bool show = show_message.value_or(true);
    const std::string checkout_table = header_table_of_form(db, "客户结帐");
    const std::string where = sql_eq(db, "客户结帐单编号", checkout_number);
    // The checkout's 结帐类型 decides which documents follow: 销售货品 or 销售商品 for a sale, 销售退货 for a
    // return. Any other type changes nothing and returns true.
    const std::string type = db_read_field_where(db, checkout_table, "结帐类型", where);
    // One assignment serves both branches for the checkout's [货单状态].
    const std::string settled_status = sql_assign(db, checkout_table, {{"货单状态", status}});

    if (type == "销售货品" || type == "销售商品") {
        const std::string delivery = db_read_field_where(db, checkout_table, "货单编号", where);
        // The sales order is reached only through the delivery's [销售订货单编号].
        const std::string order = db_read_field_where(db, header_table_of_form(db, "销售送货"), "销售订货单编号",
                                                      sql_eq(db, "销售送货单编号", delivery));
        // Writes go delivery, then order, then checkout; the first failure returns false and skips
        // the rest and the message.
        if (!set_document_status(db, "销售送货", delivery, status)) return false;
        if (!set_document_status(db, "销售订货", order, status)) return false;
        if (!writing::update_document_header(db, checkout_table, settled_status, where)) return false;
        if (show) common::show_message(locking ? "销售订单已锁定！" : "销售订单已解锁！", message_info, false);
    }
    if (type == "销售退货") {
        const std::string sales_return = db_read_field_where(db, checkout_table, "货单编号", where);
        if (!set_document_status(db, "销售退货", sales_return, status)) return false;
        if (!writing::update_document_header(db, checkout_table, settled_status, where)) return false;
        if (show) common::show_message(locking ? "销售退货单已锁定！" : "销售退货单已解锁！", message_info, false);
    }
    return true;
}

bool set_document_status(Database& db, const std::string& form_name, const std::string& document_number,
                         const std::string& status) {
    platform::db::RecordSet records =
        db.query("select * from setup_biaodan where " + sql_eq(db, "表单名称", form_name) + ";");
    // Only the first setup_biaodan row for the form is used: [索引] names the key column and [库] the
    // table.
    records.first();
    const std::string key_column = records.text("索引");
    const std::string table = records.text("库");
    records.close();
    // Table and key column come from configuration: quoted as identifiers by
    // the helpers; a form without a definition gives a statement that fails.
    return db_update(db, table, sql_assign(db, table, {{"状态", status}}), sql_eq(db, key_column, document_number));
}

} // namespace common
