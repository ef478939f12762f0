// 设置商品出库仓: before a delivery-type posting opens its transaction, the
// user chooses the warehouse its stock-out takes the goods from, seeing the
// lines with that warehouse's stock; under strict delivery a warehouse that
// cannot serve every line is refused. The answer goes into the posting's
// plan; the dialog writes nothing.
#pragma once

#include "saleslib/core/ui/sales_window_frame.h"
#include "saleslib/documents/postings.h"

class QComboBox;

namespace saleslib {

class StockOutWarehouseDialog : public SalesWindowFrame {
    Q_OBJECT
public:
    StockOutWarehouseDialog(platform::db::Database& db, const StockOutWarehouseRequest& request,
                            QWidget* parent = nullptr);

    const StockOutWarehouseChoice& choice() const { return choice_; }
    platform::ui::ListView* lines() const { return lines_; }
    QComboBox* warehouses() const { return warehouses_; }

    // 库存数量 of every line from the warehouse now chosen.
    void load_lines();
    void accept_warehouse();
    void cancel();

protected:
    // Only 处理 and 取消 end the dialog.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    StockOutWarehouseRequest request_;
    StockOutWarehouseChoice choice_;
    bool closing_ = false;
    QComboBox* warehouses_;
    platform::ui::ListView* lines_;
};

// The chooser the delivery-type postings ask: under strict delivery the
// dialog, modal; otherwise the stock-out goes on without a warehouse and
// nothing is asked.
StockOutWarehouseChoice choose_stockout_warehouse(platform::db::Database& db, const StockOutWarehouseRequest& request);

} // namespace saleslib
