/*
 * Builds the main window's dashboard from a fixed plan of pictures, captions, figures, underlines
 * and a budget block. Each of these is recorded in placed_ with its plan rectangle and font size,
 * and each figure label is also recorded in fits_ together with its caption. On every resize,
 * layoutPlan scales all plan rectangles by one factor, centres the plan horizontally and puts a
 * third of any spare height above it; fitFigures then widens or shrinks each figure to fit its
 * text. setFigures fills the figure labels by object name and hands the budget part to the budget
 * block, which paints itself relative to its own height. Clicks on the pictures and on the budget
 * block are forwarded as signals.
 */
#include "app/dashboard_widget.h"
#include "data/account_types.h"

#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// The plan: pixel positions on a 1024-wide window whose client area starts
// below a 72-pixel tool bar, so y = the window position - 72.
constexpr qreal kPlanWidth = 1024;
constexpr qreal kPlanHeight = 430;
constexpr qreal kTop = 72;
// Side of each square picture on the plan; layoutPlan renders the icon at this side times the
// scale.
constexpr qreal kPicture = 50;
constexpr qreal kCaptionPx = 14;        // 28 half-width characters fill kCaptionWidth
constexpr qreal kValuePx = 14;
constexpr qreal kCaptionWidth = 196;    // the caption's name and its underline
// Height of a caption, figure or total row on the plan; addItem also uses it to put each caption's
// bottom 4 plan pixels above its picture's bottom.
constexpr qreal kRowHeight = 22;

const QColor kText(0x26, 0x32, 0x38);
const QColor kHeading(0x15, 0x65, 0xc0);
// The figures of the two liability items and the liabilities total are drawn in this colour.
const QColor kLiability(Qt::red);

} // namespace

DashboardPicture::DashboardPicture(const QString& icon, QWidget* parent)
    : QLabel(parent), icon_(icon)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

// A click counts only when the left button is released inside the picture, so pressing and then
// dragging off it reports nothing.
void DashboardPicture::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

DashboardBudgetBlock::DashboardBudgetBlock(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BudgetBlock"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("预算执行表"));
}

void DashboardBudgetBlock::setGlance(const BudgetGlance& glance)
{
    glance_ = glance;
    // The accessible name carries the same lines that paintEvent draws, one per line, so the drawn
    // text can also be read without the picture.
    setAccessibleName(lines().join(u'\n'));
    update();
}

QStringList DashboardBudgetBlock::lines() const
{
    QStringList out{QStringLiteral("本月预算")};
    // With no budget set, the result is just the heading and a prompt line; paintEvent relies on
    // there always being at least these two entries.
    if (!glance_.any()) {
        out << QStringLiteral("未设置预算，点击设置");
        return out;
    }
    // The summary line gives budget, spent and what is left, in that order.
    out << QStringLiteral("预算 %1  已用 %2  剩余 %3").arg(glance_.budget.toDisplay(), glance_.spent.toDisplay(), glance_.left().toDisplay());
    // One line per nearest category, with its used percentage.
    for (const BudgetGlance::Item& i : glance_.nearest)
        out << QStringLiteral("%1 %2%").arg(i.category).arg(usedPercent(i.spent, i.budget));
    return out;
}

QColor DashboardBudgetBlock::barColour(const MoneyTotal& spent, const MoneyTotal& budget)
{
    // Overspending is checked on the amounts first, so a category over its budget gets the first
    // colour whatever usedPercent returns; otherwise 80 percent and above takes the second colour,
    // and anything below takes the third.
    if (spent > budget)
        return QColor(0xe5, 0x39, 0x35);
    return usedPercent(spent, budget) >= 80 ? QColor(0xfb, 0x8c, 0x00) : QColor(0x43, 0xa0, 0x47);
}

void DashboardBudgetBlock::paintEvent(QPaintEvent*)
{
    // Drawn to the block's size, so it scales with the dashboard's plan.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The block's plan height is 125, so unit equals the dashboard's scale once laid out; for
    // example, at scale 1.5 the block is about 188 pixels high, unit is about 1.5 and the heading
    // font is 27 pixels.
    const qreal unit = height() / 125.0;
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    font.setPixelSize(std::max(1, int(std::lround(18 * unit))));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kHeading);
    const QStringList text = lines();
    // The heading fills the top 24 units; the summary or prompt fills the 18 units starting at 26.
    p.drawText(QRectF(0, 0, width(), 24 * unit), Qt::AlignLeft | Qt::AlignVCenter, text[0]);
    font.setPixelSize(std::max(1, int(std::lround(12 * unit))));
    font.setBold(false);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRectF(0, 26 * unit, width(), 18 * unit), Qt::AlignLeft | Qt::AlignVCenter, text[1]);
    // Each bar row has the category name in the left 84 units and the percentage right-aligned in
    // the last 48 units; the track takes the width between them, minus an 8-unit gap before the
    // percentage, and is never less than 1 pixel.
    const qreal nameWidth = 84 * unit, percentWidth = 48 * unit;
    const qreal barWidth = std::max<qreal>(1, width() - nameWidth - percentWidth - 8 * unit);
    for (size_t i = 0; i < glance_.nearest.size(); ++i) {
        const BudgetGlance::Item& item = glance_.nearest[i];
        // Rows start at 50 units and are 24 apart, so rows 0 to 2 end at 68, 92 and 116, inside
        // the 125-unit height; a fourth row would end at 140, below the block's bottom.
        const qreal y = (50 + 24 * qreal(i)) * unit;
        const QRectF name(0, y, nameWidth, 18 * unit);
        p.setPen(kText);
        p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(item.category, Qt::ElideRight, int(nameWidth - 4 * unit)));
        const QRectF track(nameWidth, y + 3 * unit, barWidth, 12 * unit);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0xe0, 0xe0));
        p.drawRoundedRect(track, 3 * unit, 3 * unit);
        // The filled part is spent over budget, clamped to 0..1, so an overspent bar is full and a
        // zero or negative budget shows an empty track; for example, 300 spent of 400 fills three
        // quarters.
        const double share = item.budget > MoneyTotal() ? std::min(1.0, std::max(0.0, item.spent.toDouble() / item.budget.toDouble())) : 0;
        p.setBrush(barColour(item.spent, item.budget));
        p.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * share, track.height()), 3 * unit, 3 * unit);
        p.setPen(kText);
        p.drawText(QRectF(nameWidth + barWidth + 8 * unit, y, percentWidth, 18 * unit), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1%").arg(usedPercent(item.spent, item.budget)));
    }
}

// As with the pictures, only a left-button release inside the block reports a click.
void DashboardBudgetBlock::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

DashboardWidget::DashboardWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Dashboard"));
    // The white background comes from the palette, painted because autoFillBackground is on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The two headings sit at plan y 32 (104 less the tool bar), over the funds side and the
    // liabilities side.
    addText(QStringLiteral("LabFunds0"), QStringLiteral("资金"), QRectF(48, 104 - kTop, 120, 26), 18, true,
            Qt::AlignLeft | Qt::AlignVCenter, kHeading);
    addText(QStringLiteral("LabLiabilities0"), QStringLiteral("负债"), QRectF(680, 104 - kTop, 120, 26), 18, true,
            Qt::AlignLeft | Qt::AlignVCenter, kHeading);

    // Each caption is the account name followed by underscores that draw its underline; fitFigures
    // splits it at the first underscore.
    addItem(Item::Cash, QStringLiteral("cash"), QStringLiteral("现金________________________"), QStringLiteral("LabCash"),
            {48, 136}, false);
    addItem(Item::BankCards, QStringLiteral("bank_card"), QStringLiteral("银行卡______________________"),
            QStringLiteral("LabBank"), {360, 128}, false);
    addItem(Item::Electronic, QStringLiteral("electronic"), QStringLiteral("电子账户____________________"),
            QStringLiteral("LabElectronic"), {50, 240}, false);
    addItem(Item::Other, QStringLiteral("other"), QStringLiteral("其它________________________"),
            QStringLiteral("LabOther"), {360, 240}, false);
    addItem(Item::Investments, QStringLiteral("investment"), QStringLiteral("投资________________________"),
            QStringLiteral("LabInvest"), {48, 344}, false);
    addItem(Item::Claims, QStringLiteral("claims"), QStringLiteral("债权________________________"),
            QStringLiteral("LabClaims"), {362, 344}, false);
    addItem(Item::Debts, QStringLiteral("debts"), QStringLiteral("债务________________________"),
            QStringLiteral("LabDebts"), {680, 136}, true);
    addItem(Item::CreditCards, QStringLiteral("credit_card"), QStringLiteral("信用卡______________________"),
            QStringLiteral("LabCredit"), {680, 240}, true);

    // Totals under a line on each side.
    auto line = [this](const QString& name, QRectF plan) {
        // Underlines have no font of their own (fontPx 0), so layoutPlan only moves and stretches
        // them.
        auto* f = new QFrame(this);
        f->setObjectName(name);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Plain);
        f->setStyleSheet(QStringLiteral("color:#90a4ae;"));
        placed_.append({f, plan, 0, false});
    };
    line(QStringLiteral("Bevel1"), QRectF(48, 432 - kTop, 566, 2));
    line(QStringLiteral("Bevel2"), QRectF(696, 432 - kTop, 282, 2));
    // The totals row sits 14 plan pixels below both underlines, at plan y 374.
    const qreal totalsY = 432 - kTop + 14;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    const struct { const char* name; QString caption; qreal x, captionWidth, valueWidth; QColor color; } totals[] = {
        {"LabFunds", QStringLiteral("资金合计："), 48, 90, 160, kText},
        {"LabNet", QStringLiteral("净资金："), 360, 90, 164, kText},
        {"LabLiabilities", QStringLiteral("负债合计："), 696, 90, 192, kLiability},
    };
    // Below the liabilities, above their total.
    budget_ = new DashboardBudgetBlock(this);
    // The plan rectangle runs from 680,228 to 980,353, between the credit card row and the
    // liabilities underline at 360.
    placed_.append({budget_, QRectF(680, 300 - kTop, 300, 125), 0, false});
    connect(budget_, &DashboardBudgetBlock::clicked, this, &DashboardWidget::budgetClicked);
    // Each total is a caption label followed by a right-aligned value label; fits_ lets the value
    // grow left over its caption as far as the caption's x.
    for (const auto& t : totals) {
        const QString name = QLatin1String(t.name);
        QLabel* cap = addText(name + QStringLiteral("Caption"), t.caption, QRectF(t.x, totalsY, t.captionWidth, kRowHeight),
                              kCaptionPx, true, left, kText);
        const QRectF plan(t.x + t.captionWidth, totalsY, t.valueWidth, kRowHeight);
        QLabel* value = addText(name, QStringLiteral("0"), plan, kValuePx, true, right, t.color);
        // Values are keyed by object name, which is how setFigures finds them.
        values_[name] = value;
        fits_.append({value, plan, kValuePx, cap, t.caption, t.x});
    }
}

// Every label goes through here so that it is recorded in placed_ and scaled by layoutPlan; the
// colour goes in the WindowText palette role.
QLabel* DashboardWidget::addText(const QString& name, const QString& text, QRectF plan, qreal fontPx, bool bold,
                                 Qt::Alignment align, const QColor& color)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setAlignment(align);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    placed_.append({label, plan, fontPx, bold});
    return label;
}

void DashboardWidget::addItem(Item item, const QString& icon, const QString& caption, const QString& valueName,
                              QPointF picture, bool liability)
{
    auto* pic = new DashboardPicture(icon, this);
    // The picture's name is Img plus the value name without its first three characters, so LabCash
    // gives ImgCash; the tooltip is the caption up to its first underscore.
    pic->setObjectName(QStringLiteral("Img") + valueName.mid(3));
    pic->setToolTip(caption.section(u'_', 0, 0));
    // The item is captured by value, so each picture reports its own item.
    connect(pic, &DashboardPicture::clicked, this, [this, item] { emit pictureClicked(item); });
    const qreal y = picture.y() - kTop;
    placed_.append({pic, QRectF(picture.x(), y, kPicture, kPicture), 0, false});

    // The caption runs from the picture to the end of its underline; the value
    // sits on the underline, right-aligned.
    const QRectF text(picture.x() + kPicture + 8, y + kPicture - kRowHeight - 4, kCaptionWidth, kRowHeight);
    // For cash, with its picture at (48,136), y is 64 and the caption box is at x 106, y 88, 196
    // by 22, so its bottom is 4 above the picture's bottom.
    auto* cap = addText(valueName + QStringLiteral("Caption"), caption, text, kCaptionPx, false,
                        Qt::AlignLeft | Qt::AlignBottom, kText);
    // This property sends the caption to layoutPlan's monospaced family list, which keeps the
    // underscore underline the same length across captions.
    cap->setProperty("mono", true);
    // The figure keeps the caption's right edge, is moved 6 up and starts 44 in; for cash that is
    // x 150, y 82, 152 wide, with leftmost 106 for fitFigures.
    const QRectF plan = text.adjusted(44, -6, 0, -6);
    QLabel* value = addText(valueName, QStringLiteral("0"), plan, kValuePx, true, Qt::AlignRight | Qt::AlignBottom,
                            liability ? kLiability : kText);
    values_.insert(valueName, value);
    fits_.append({value, plan, kValuePx, cap, caption, text.x()});
}

void DashboardWidget::setFigures(const DashboardFigures& f)
{
    const std::pair<const char*, MoneyTotal> values[] = {
        {"LabCash", f.cash},          {"LabBank", f.bankCards},    {"LabElectronic", f.electronic},
        {"LabOther", f.other},        {"LabInvest", f.investments}, {"LabClaims", f.claims},
        {"LabDebts", f.debts},        {"LabCredit", f.creditCards}, {"LabFunds", f.funds()},
        {"LabNet", f.net()},          {"LabLiabilities", f.liabilities()},
    };
    // Each name here must be the object name of a value label registered in the constructor, since
    // values_.value gives null for any other name.
    for (const auto& [name, money] : values)
        values_.value(QLatin1String(name))->setText(money.toDisplay());
    budget_->setGlance(f.budget);
    // New text changes how much room a figure needs, so fitting runs again with the last layout's
    // scale and offsets (1 and 0 before the first resize).
    fitFigures();
}

QString DashboardWidget::accountType(Item item)
{
    switch (item) {
    case Item::Cash: return accountTypeWord(AccountType::Cash);
    case Item::BankCards: return accountTypeWord(AccountType::BankCard);
    case Item::Electronic: return accountTypeWord(AccountType::Electronic);
    case Item::Other: return accountTypeWord(AccountType::Other);
    case Item::CreditCards: return accountTypeWord(AccountType::CreditCard);
    // Investments, Claims and Debts reach this branch and give an empty string.
    default: return {};
    }
}

void DashboardWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout runs only from here, so children keep their default geometry until the first
    // resize.
    layoutPlan();
}

void DashboardWidget::layoutPlan()
{
    // Grow with the window, never shrink below the plan's size by much.
    const qreal scale = std::clamp(std::min(width() / kPlanWidth, height() / kPlanHeight), 0.8, 2.0);
    // For example, at 1280 by 600 the ratios are 1.25 and about 1.40, so the scale is 1.25, dx is
    // 0 and dy is (600 - 537.5) / 3, about 21; at 800 wide the scale is held at 0.8, the plan is
    // about 819 wide, dx stays 0, and the plan's right edge passes the window's.
    const qreal dx = std::max<qreal>(0, (width() - kPlanWidth * scale) / 2);
    const qreal dy = std::max<qreal>(0, (height() - kPlanHeight * scale) / 3);
    // These are kept for fitFigures, which also runs from setFigures outside a resize.
    scale_ = scale;
    dx_ = dx;
    dy_ = dy;
    for (const Placed& p : placed_) {
        const QRectF r(dx + p.plan.x() * scale, dy + p.plan.y() * scale, p.plan.width() * scale,
                       std::max<qreal>(1, p.plan.height() * scale));
        // Heights are kept at least 1 pixel so the 2-pixel underlines do not vanish when scaled
        // down.
        p.widget->setGeometry(r.toRect());
        if (auto* pic = qobject_cast<DashboardPicture*>(p.widget)) {
            const int side = int(kPicture * scale);
            // The pixmap is rendered again from the SVG at each layout, at the scaled side, rather
            // than stretched.
            pic->setPixmap(QIcon(QStringLiteral(":/icons/%1.svg").arg(pic->icon_)).pixmap(side, side));
        } else if (p.fontPx > 0) {
            // Captions draw their underline with half-width characters, so a
            // font whose Latin letters are half as wide as Chinese keeps every
            // underline the same length.
            QFont font;
            // kCaptionPx and kValuePx are both 14, so the middle branch takes every non-mono label
            // of that size, the totals' captions as well as the figures; the 18-pixel headings get
            // the last branch.
            if (p.widget->property("mono").toBool())
                font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("SimSun"), QStringLiteral("monospace")});
            else if (p.fontPx == kValuePx)
                font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")});
            else
                font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
            font.setPixelSize(std::max(1, int(std::lround(p.fontPx * scale))));
            font.setBold(p.bold);
            p.widget->setFont(font);
        }
    }
    fitFigures();
}

void DashboardWidget::fitFigures()
{
    for (const Fit& f : fits_) {
        // For example, at scale 1 for cash the plan runs from x 150 to right 301 and leftmost is
        // 106, so room is 195; a figure needing 180 gets a label from 122 to 301, while one
        // needing 230 has its font cut a pixel at a time until it fits or reaches 6 pixels.
        const QRect plan = QRectF(dx_ + f.plan.x() * scale_, dy_ + f.plan.y() * scale_, f.plan.width() * scale_,
                                  std::max<qreal>(1, f.plan.height() * scale_)).toRect();
        const int leftmost = int(dx_ + f.leftmost * scale_);
        QFont font = f.value->font();
        font.setPixelSize(std::max(1, int(std::lround(f.fontPx * scale_))));
        // The need includes 2 spare pixels beyond the text's advance.
        auto need = [&] { return QFontMetrics(font).horizontalAdvance(f.value->text()) + 2; };
        const int room = plan.right() - leftmost;
        while (need() > room && font.pixelSize() > 6)
            font.setPixelSize(font.pixelSize() - 1);
        f.value->setFont(font);
        // The width is at least the plan width and at most the room, and the label is placed from
        // its right edge, so it only ever grows leftwards over its caption.
        const int width = std::max(plan.width(), std::min(need(), room));
        f.value->setGeometry(plan.right() - width + 1, plan.y(), width, plan.height());
        // Raised so that, where it overlaps its caption, the figure is drawn on top.
        f.value->raise();

        // The caption keeps what the figure leaves free; the rest of its underline stays.
        const QString name = f.captionText.section(u'_', 0, 0);
        const QString line = f.captionText.mid(name.size());
        const QFontMetrics capMetrics(f.caption->font());
        // The free space runs from the caption's left edge to 4 pixels before the figure's text
        // starts.
        const int free = plan.right() - need() - f.caption->x() - 4;
        QString shown = f.captionText;
        // The caption is rebuilt only when the name itself does not fit: the name is elided to the
        // free width, then underscores are added while the result is no wider than the full
        // caption, so the underline still reaches the same end beneath the figure.
        if (capMetrics.horizontalAdvance(name) > free) {
            shown = capMetrics.elidedText(name, Qt::ElideRight, std::max(0, free));
            while (!line.isEmpty() && capMetrics.horizontalAdvance(shown + u'_') <= capMetrics.horizontalAdvance(f.captionText))
                shown += u'_';
        }
        f.caption->setText(shown);
        // The accessible name drops a trailing full-width colon, as found on the totals' captions.
        f.caption->setAccessibleName(name.endsWith(u'：') ? name.chopped(1) : name);
        // The tooltip shows the full name only when the caption was shortened.
        f.caption->setToolTip(shown == f.captionText ? QString() : name);
    }
}
