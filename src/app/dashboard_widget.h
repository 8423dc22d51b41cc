#pragma once
// The dashboard on the main window's client area: account balances by type,
// claims, debts and investments with their pictures, and the three totals.
// Laid out on a 1024-wide plan and scaled with the window.

#include "reports/dashboard.h"

#include <QLabel>
#include <QVector>
#include <QWidget>

// A picture that reports clicks (hand cursor).
class DashboardPicture : public QLabel {
    Q_OBJECT
public:
    DashboardPicture(const QString& icon, QWidget* parent);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString icon_;
    friend class DashboardWidget;
};

// 本月预算: the month's expense budget, what was spent and what is left, and
// the categories nearest their limit as bars (green below 80%, amber up to
// 100%, red beyond).  A click anywhere on it reports.
class DashboardBudgetBlock : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBudgetBlock(QWidget* parent);
    void setGlance(const BudgetGlance& glance);
    // The lines as drawn: heading, summary, one line per bar.
    QStringList lines() const;
    // The colour of a bar: below 80% green, up to 100% amber, beyond red.
    static QColor barColour(const MoneyTotal& spent, const MoneyTotal& budget);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BudgetGlance glance_;
};

class DashboardWidget : public QWidget {
    Q_OBJECT
public:
    // What a picture stands for.
    enum class Item { Cash, BankCards, Electronic, Other, Investments, Claims, Debts, CreditCards };

    explicit DashboardWidget(QWidget* parent = nullptr);

    void setFigures(const DashboardFigures& figures);

    // The account type a picture stands for ("现金" ...), empty for the others.
    static QString accountType(Item item);

    DashboardBudgetBlock* budgetBlock() const { return budget_; }

signals:
    void pictureClicked(DashboardWidget::Item item);
    void budgetClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed {
        QWidget* widget;
        QRectF plan;          // position and size on the 1024-wide plan
        qreal fontPx;         // 0: no font of its own
        bool bold;
    };
    QLabel* addText(const QString& name, const QString& text, QRectF plan, qreal fontPx, bool bold,
                    Qt::Alignment align, const QColor& color);
    void addItem(Item item, const QString& icon, const QString& caption, const QString& valueName, QPointF picture,
                 bool liability);
    void layoutPlan();
    // Widens a figure over its caption when it needs the room (the caption is
    // shortened, the figure never cut), then makes its font smaller if still needed.
    void fitFigures();

    // A figure, its caption and how far left (on the plan) the figure may reach.
    struct Fit {
        QLabel* value;
        QRectF plan;
        qreal fontPx;
        QLabel* caption;
        QString captionText;
        qreal leftmost;
    };

    QVector<Placed> placed_;
    QVector<Fit> fits_;
    qreal scale_ = 1, dx_ = 0, dy_ = 0;
    QHash<QString, QLabel*> values_;
    DashboardBudgetBlock* budget_ = nullptr;
};
