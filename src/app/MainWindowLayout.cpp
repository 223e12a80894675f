// The main window's designed layout: seven groups at fixed places, every
// control at its designed position and size. Nothing moves on resize.
#include "app/MainWindow.h"

#include "app/AppIcons.h"
#include "look/AppStyle.h"
#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "app/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Coordinates count from the parent's top left corner, so controls keep their places inside a
// group when the group is moved.
QGroupBox* group(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    g->setFont(AppStyle::uiFont(13, true));
    return g;
}

// Common finish for the controls: name, font, geometry, focus. Without a width the control takes
// the size of its content and height is ignored; with one, the rectangle is fixed. The control
// comes back with its own type, so it can be stored in the matching member.
template <class W>
W* place(W* w, const QString& name, int x, int y, int width = -1, int height = -1) {
    w->setObjectName(name);
    // The font comes before adjustSize(), which measures the text in it.
    w->setFont(AppStyle::uiFont(13));
    if (width < 0) {
        w->adjustSize();
        w->move(x, y);
    } else {
        w->setGeometry(x, y, width, height);
    }
    // Controls that take focus now take it by click only, so Tab passes them by; those without
    // focus stay so. buildLayout gives StrongFocus back to the few that Tab should reach.
    w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
    return w;
}

QPushButton* button(QWidget* p, const QString& name, const QString& text, int x, int y, int w, int h) {
    return place(new QPushButton(text, p), name, x, y, w, h);
}
QCheckBox* checkBox(QWidget* p, const QString& name, const QString& text, int x, int y, int w, int h) {
    return place(new QCheckBox(text, p), name, x, y, w, h);
}
QComboBox* dropDown(QWidget* p, const QString& name, int x, int y, int w, int h) {
    auto* c = new QComboBox(p);
    c->setEditable(false);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    return place(c, name, x, y, w, h);
}
// A label whose width follows its text.
ClickableLabel* label(QWidget* p, const QString& name, const QString& text, int x, int y) {
    return place(new ClickableLabel(text, p), name, x, y);
}
// A label of fixed width.
ClickableLabel* fixedLabel(QWidget* p, const QString& name, const QString& text, int x, int y, int w, int h) {
    auto* l = place(new ClickableLabel(text, p), name, x, y, w, h);
    // These labels get folder names, file names and sizes later; as plain text, a name that looks
    // like markup is shown letter for letter.
    l->setTextFormat(Qt::PlainText);
    return l;
}
// The few texts wider than their designed control in the Debian interface
// font are narrowed just enough to show whole, leaving every control in place.
void condense(QWidget* w, int percent) {
    // Narrows the font the control has now, so it has to come after place, which would put the
    // normal font back.
    w->setFont(AppStyle::condensed(w->font(), percent));
}
// The grey is a palette role, not a fixed colour, so it follows the palette in use. The closing
// adjustSize() makes this fit for labels from label() only; one from fixedLabel() would lose its
// width.
void greyLink(ClickableLabel* l, bool underline) {
    QFont f = l->font();
    f.setUnderline(underline);
    l->setFont(f);
    l->setForegroundRole(QPalette::PlaceholderText);
    l->adjustSize();
}

}  // namespace

// Creates the controls, so it has to run once, before connectTo and the show methods, which use
// the pointers set here. Each control gets a parent and is deleted with it. Among siblings the
// later one lies on top, which matters where two overlap.
void MainWindow::buildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Fotomaru　ver.1.70　　※このアプリはサイズ変更可能です"));
    setWindowIcon(AppIcons::windowIcon());
    // The list names what the title bar has, and a maximise button is not in it. Changing the
    // flags hides a window already on screen, so this belongs before the first show.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(AppStyle::uiFont(13));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Leaves a margin round the groups: the right column ends at 671 + 267 = 938 of 946, the
    // lowest groups at 272 + 164 = 436 of 442.
    resize(946, 442);

    // [設定1] 保存フォルダと容量管理
    GroupBox1 = group(this, "GroupBox1", QStringLiteral("[設定1] 保存フォルダと容量管理"), 8, 8, 383, 355);
    btn_Folder = button(GroupBox1, "btn_Folder", QStringLiteral("保存フォルダ設定"), 16, 28, 110, 25);
    lbl_Folder = fixedLabel(GroupBox1, "lbl_Folder", QString(), 130, 31, 240, 17);
    lbl_Folder->setCursor(Qt::PointingHandCursor);
    lbl_Size = fixedLabel(GroupBox1, "lbl_Size", QString(), 75, 59, 262, 17);
    lbl_Size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btn_OpenFolder = button(GroupBox1, "btn_OpenFolder", QString(), 344, 54, 27, 22);
    btn_OpenFolder->setIcon(AppIcons::folderIcon());
    btn_OpenFolder->setIconSize(QSize(18, 18));
    lb_PicList = place(new ImageListWidget(GroupBox1), "lb_PicList", 16, 78, 354, 148);
    // The list measures one row and takes the rest as equal, which keeps long lists quick; this
    // holds because the style sheet below gives each row 17 pixels. The height of 148 shows at
    // most eight whole rows (8 x 17 = 136).
    lb_PicList->setUniformItemSizes(true);
    lb_PicList->setCursor(Qt::PointingHandCursor);
    lb_PicList->viewport()->setCursor(Qt::PointingHandCursor);
    lb_PicList->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
    chk_Capa = checkBox(GroupBox1, "chk_Capa", QStringLiteral("画像サイズ合計管理（自動削除機能）"), 16, 234, 233, 17);
    edt_Capa = place(new ReportingLineEdit(GroupBox1), "edt_Capa", 247, 230, 54, 25);
    edt_Capa->setAlignment(Qt::AlignRight);
    edt_Capa->setAttribute(Qt::WA_InputMethodEnabled, false);
    // place left the field with click focus only; the Tab order below starts here.
    edt_Capa->setFocusPolicy(Qt::StrongFocus);
    // Matches chk_Capa, which starts unchecked; enableSizeCapField changes it.
    edt_Capa->setEnabled(false);
    Label17 = label(GroupBox1, "Label17", QStringLiteral("MB"), 305, 237);
    rdo_Editor = place(new RadioGroup(QStringLiteral("Shift+右クリックで開くアプリ"),
                                       {QStringLiteral("ペイント"), QStringLiteral("任意")}, GroupBox1),
                       "rdo_Editor", 16, 261, 354, 80);
    rdo_Editor->setItemIndex(0);
    // The button and its label lie on top of rdo_Editor, not beside it: the radio group covers 261
    // to 341 downwards, the button 311 to 334. As siblings they must be created after it, or it
    // would cover them and take their clicks.
    btn_Editor = button(GroupBox1, "btn_Editor", QStringLiteral("指定"), 75, 311, 49, 23);
    lbl_Editor = fixedLabel(GroupBox1, "lbl_Editor", QString(), 130, 314, 230, 17);
    lbl_Editor->setCursor(Qt::PointingHandCursor);

    // [設定2] 画像形式
    GroupBox3 = group(this, "GroupBox3", QStringLiteral("[設定2] 画像形式"), 8, 369, 383, 67);
    Label2 = label(GroupBox3, "Label2", QStringLiteral("画像形式"), 14, 31);
    cb_PNGorJPG = dropDown(GroupBox3, "cb_PNGorJPG", 79, 28, 74, 25);

    // [設定3] 固定範囲スクショ
    GroupBox2 = group(this, "GroupBox2", QStringLiteral("[設定3] 固定範囲スクショ"), 398, 8, 267, 258);
    btn_SetRect = button(GroupBox2, "btn_SetRect", QStringLiteral("スクショ範囲指定"), 16, 28, 116, 25);
    btn_ShotRect = button(GroupBox2, "btn_ShotRect", QStringLiteral("今すぐ撮影"), 135, 28, 69, 25);
    lbl_XYWH = label(GroupBox2, "lbl_XYWH", QStringLiteral("X,Y,幅,高"), 16, 55);
    {
        QFont f = lbl_XYWH->font();
        f.setPixelSize(12);
        lbl_XYWH->setFont(f);
        lbl_XYWH->setForegroundRole(QPalette::PlaceholderText);
        // place measured the label in its earlier font, so the size is taken again.
        lbl_XYWH->adjustSize();
    }
    Label3 = label(GroupBox2, "Label3", QStringLiteral("同時押し補助キー"), 16, 92);
    cb_KeyAdd1 = dropDown(GroupBox2, "cb_KeyAdd1", 136, 89, 120, 25);
    Label4 = label(GroupBox2, "Label4", QStringLiteral("固定範囲スクショキー"), 16, 123);
    cb_Key1 = dropDown(GroupBox2, "cb_Key1", 136, 120, 120, 25);
    cb_Key1_ToClipboard = checkBox(GroupBox2, "cb_Key1_ToClipboard",
                                   QStringLiteral("保存と同時に画像をクリップボードへコピー"), 16, 163, 259, 17);
    chk_Timer = checkBox(GroupBox2, "chk_Timer", QStringLiteral("自動スクショ"), 16, 201, 81, 17);
    cb_Timer = dropDown(GroupBox2, "cb_Timer", 106, 197, 76, 25);
    // Same text as showTimerUnit(false) gives, so the label starts on minutes.
    lbl_Timer = label(GroupBox2, "lbl_Timer", QStringLiteral("分毎"), 187, 201);
    lbl_TimerMinSec = label(GroupBox2, "lbl_TimerMinSec", QStringLiteral("単位切替"), 187, 221);
    greyLink(lbl_TimerMinSec, true);
    lbl_TimerMinSec->setCursor(Qt::PointingHandCursor);

    // [設定4] 毎回範囲指定スクショ
    GroupBox4 = group(this, "GroupBox4", QStringLiteral("[設定4] 毎回範囲指定スクショ"), 398, 272, 267, 164);
    // The three buttons stand one pixel apart: 16 + 70 = 86, the next at 87; 87 + 80 = 167, the
    // last at 168. A wider one would run into its neighbour.
    btn_Capture = button(GroupBox4, "btn_Capture", QStringLiteral("今すぐ撮影"), 16, 28, 70, 25);
    btn_Capture3 = button(GroupBox4, "btn_Capture3", QStringLiteral("3秒後に撮影"), 87, 28, 80, 25);
    btn_Capture10 = button(GroupBox4, "btn_Capture10", QStringLiteral("10秒後に撮影"), 168, 28, 89, 25);
    Label5 = label(GroupBox4, "Label5", QStringLiteral("同時押し補助キー"), 16, 64);
    cb_KeyAdd2 = dropDown(GroupBox4, "cb_KeyAdd2", 136, 61, 120, 25);
    Label1 = label(GroupBox4, "Label1", QStringLiteral("固定範囲スクショキー"), 16, 98);
    cb_Key2 = dropDown(GroupBox4, "cb_Key2", 136, 95, 120, 25);
    cb_Key2_ToClipboard = checkBox(GroupBox4, "cb_Key2_ToClipboard",
                                   QStringLiteral("保存と同時に画像をクリップボードへコピー"), 16, 133, 249, 17);

    // [設定5] 全画面スクショ
    GroupBox7 = group(this, "GroupBox7", QStringLiteral("[設定5] 全画面スクショ"), 671, 8, 267, 164);
    btn_3Capture = button(GroupBox7, "btn_3Capture", QStringLiteral("今すぐ撮影"), 16, 28, 70, 25);
    btn_3Capture3 = button(GroupBox7, "btn_3Capture3", QStringLiteral("3秒後に撮影"), 87, 28, 80, 25);
    btn_3Capture10 = button(GroupBox7, "btn_3Capture10", QStringLiteral("10秒後に撮影"), 168, 28, 89, 25);
    Label12 = label(GroupBox7, "Label12", QStringLiteral("同時押し補助キー"), 16, 64);
    cb_KeyAdd3 = dropDown(GroupBox7, "cb_KeyAdd3", 136, 61, 120, 25);
    Label11 = label(GroupBox7, "Label11", QStringLiteral("固定範囲スクショキー"), 16, 98);
    cb_Key3 = dropDown(GroupBox7, "cb_Key3", 136, 95, 120, 25);
    cb_Key3_ToClipboard = checkBox(GroupBox7, "cb_Key3_ToClipboard",
                                   QStringLiteral("保存と同時に画像をクリップボードへコピー"), 16, 133, 249, 17);

    // [設定６] 撮影音
    GroupBox5 = group(this, "GroupBox5", QStringLiteral("[設定６] 撮影音"), 671, 178, 267, 88);
    chk_Sound = checkBox(GroupBox5, "chk_Sound", QStringLiteral("撮影時に音を鳴らす"), 16, 28, 145, 17);
    lbl_SoundRnd = label(GroupBox5, "lbl_SoundRnd", QStringLiteral("ランダム再生設定"), 164, 28);
    greyLink(lbl_SoundRnd, true);
    lbl_SoundRnd->setCursor(Qt::PointingHandCursor);
    cmb_Sound = dropDown(GroupBox5, "cmb_Sound", 16, 49, 198, 25);
    cmb_Sound->setMaxVisibleItems(16);
    // Off like the unchecked chk_Sound; showSoundEnabled sets both together.
    cmb_Sound->setEnabled(false);
    btn_Play = button(GroupBox5, "btn_Play", QStringLiteral("再生"), 216, 48, 40, 27);
    btn_Play->setFocusPolicy(Qt::StrongFocus);

    // [設定７] その他
    GroupBox6 = group(this, "GroupBox6", QStringLiteral("[設定７] その他"), 671, 272, 267, 164);
    Label6 = label(GroupBox6, "Label6", QStringLiteral("テーマカラー"), 16, 22);
    Label6->setCursor(Qt::PointingHandCursor);
    cmb_Color = dropDown(GroupBox6, "cmb_Color", 16, 41, 233, 25);
    cmb_Color->setMaxVisibleItems(16);
    cb_AutoStart = checkBox(GroupBox6, "cb_AutoStart", QStringLiteral("Windows起動時に自動実行する"), 16, 80, 242, 17);
    chk_ExecUO = checkBox(GroupBox6, "chk_ExecUO", QStringLiteral("Fotomaru起動と同時にUOも起動"), 16, 103, 249, 17);
    btn_ExecUO = button(GroupBox6, "btn_ExecUO", QStringLiteral("UO/UOA指定"), 31, 124, 101, 25);
    lbl_ExecUO = fixedLabel(GroupBox6, "lbl_ExecUO", QString(), 136, 127, 136, 17);
    lbl_ExecUO->setCursor(Qt::PointingHandCursor);

    // Wider than their controls in the Debian font: the key names in the
    // 120-pixel lists, the clipboard choice that reaches its group's edge, and
    // the timer's check box beside its list.
    for (QWidget* w : {static_cast<QWidget*>(cb_Key1), static_cast<QWidget*>(cb_Key2), static_cast<QWidget*>(cb_Key3)})
        condense(w, 92);
    // In GroupBox2 the box reaches 16 + 259 = 275, but the group ends at 267 and cuts off what
    // lies beyond, so the text itself has to be narrow enough.
    for (QWidget* w : {cb_Key1_ToClipboard, cb_Key2_ToClipboard, cb_Key3_ToClipboard})
        condense(w, 97);
    // The box starts at 16 and is 81 wide, so it ends at 97; cb_Timer starts at 106.
    condense(chk_Timer, 88);

    // Only these controls are reached by Tab, in this order; the radio group
    // is reached at its checked item.
    for (QWidget* w : {static_cast<QWidget*>(cb_KeyAdd1), static_cast<QWidget*>(cb_Key1),
                       static_cast<QWidget*>(cb_KeyAdd2), static_cast<QWidget*>(cb_Key2)})
        w->setFocusPolicy(Qt::StrongFocus);
    // Each call puts its second control behind its first, so the pairs must follow the chain from
    // front to back. Tab skips disabled controls, such as edt_Capa until enableSizeCapField turns
    // it on.
    QWidget::setTabOrder(edt_Capa, rdo_Editor->button(0));
    QWidget::setTabOrder(rdo_Editor->button(0), rdo_Editor->button(1));
    QWidget::setTabOrder(rdo_Editor->button(1), cb_KeyAdd1);
    QWidget::setTabOrder(cb_KeyAdd1, cb_Key1);
    QWidget::setTabOrder(cb_Key1, cb_KeyAdd2);
    QWidget::setTabOrder(cb_KeyAdd2, cb_Key2);
    QWidget::setTabOrder(cb_Key2, btn_Play);

    // Components without a place of their own.
    tm_Min = new QTimer(this);
    // The window owns the timer, which is not started here.
    tm_Min->setObjectName(QStringLiteral("tm_Min"));
}
