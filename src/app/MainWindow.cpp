// The main window's own life: construction, closing, activation, the
// mouse-wheel rule, the hints and the start minimised.
#include "app/MainWindow.h"

#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "app/widgets/RadioGroup.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>
#include <utility>
#include <vector>

MainWindow::MainWindow(DialogService& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    // Has to run first: tm_Min is a null pointer until the layout is built.
    buildLayout();
    connect(tm_Min, &QTimer::timeout, this, [this] {
        // A QTimer repeats by default; without the stop the window would be minimised again every
        // second.
        tm_Min->stop();
        // The other state flags are kept, so a maximised window is still maximised when it is
        // restored.
        setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    });
    // Installed on the application because a wheel event goes to the control under the pointer,
    // which would act on it before the window saw it. It comes last so that the filter finds the
    // controls built.
    qApp->installEventFilter(this);
}

// Runs while the child controls are still alive; QWidget's own destructor deletes them afterwards.
MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    disconnectActions();
}

// Cuts the connections in which the window is the receiver or the context of a lambda; those from
// a child to another object stay. A second call finds nothing left to cut, so the destructor can
// repeat an earlier one.
void MainWindow::disconnectActions() {
    // No action runs on a window that is going: hiding it as it is destroyed
    // moves the focus out of the size cap field, whose action would otherwise
    // run on half-destroyed owners.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void MainWindow::clearListSize() {
    lbl_Size->clear();
}

void MainWindow::minimiseAfterOneSecond() {
    tm_Min->setInterval(1000);
    tm_Min->start();
}

void MainWindow::assignHints() {
    const QString folderHint =
        QStringLiteral("画像フォルダーを開きます。そこで画像を右クリックしコピーすればDiscordやTwitterに貼れます。");
    const QString keyAddHint = QStringLiteral("スクショキーを押す際に、先に押しておくキーを設定できます。");
    const QString nowHint = QStringLiteral("今すぐスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString in3Hint = QStringLiteral("3秒後にスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString in10Hint = QStringLiteral("10秒後にスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString clipHint = QStringLiteral("撮影と同時に画像をクリップボードへコピーします。DiscordやTwitterに貼り付けできます。");
    const std::vector<std::pair<QWidget*, QString>> hints = {
        {btn_Folder, QStringLiteral("スクショした画像を保存するフォルダを指定してください。")},
        {lb_PicList, QStringLiteral("[左ダブルクリック] 画像表示　[右クリック] クリップボードへコピー　"
                                    "[Shift＋右クリック] 画像編集　[Shift＋左クリック] ファイル名変更")},
        {rdo_Editor, QStringLiteral("[Shift＋右クリック]による画像編集をどのアプリで行うか指定できます。")},
        {btn_SetRect, QStringLiteral("２点をクリックして範囲を指定してください。その範囲がスクショキーで撮影されます。")},
        {btn_ShotRect, QStringLiteral("指定した範囲をスクショしたい時にお使いください。")},
        {cb_KeyAdd1, keyAddHint},
        {cb_KeyAdd2, keyAddHint},
        {cb_KeyAdd3, keyAddHint},
        {cb_Key1, QStringLiteral("固定範囲スクショを実行させたいキーを選択してください。")},
        {cb_Key2, QStringLiteral("範囲指定してスクショさせたいキーを選択してください。")},
        {cb_Key3, QStringLiteral("全画面をスクショさせたいキーを選択してください。")},
        {cb_PNGorJPG, QStringLiteral("どちらの形式で保存するか指定します。PNGは鮮明、JPGは小サイズです。")},
        {chk_Timer, QStringLiteral("タイマーで自動スクショ機能です。")},
        {cb_Timer, QStringLiteral("指定した時間毎に自動でスクショします。")},
        {btn_Capture, nowHint},
        {btn_3Capture, nowHint},
        {btn_Capture3, in3Hint},
        {btn_3Capture3, in3Hint},
        {btn_Capture10, in10Hint},
        {btn_3Capture10, in10Hint},
        {chk_Capa, QStringLiteral("画像サイズ合計(MB)が指定値を超えると、画像一覧の下から順に自動削除されます。")},
        {edt_Capa, QStringLiteral("画像サイズ合計(MB)の最大値を半角数値で入力してください。")},
        {chk_Sound, QStringLiteral("撮影時に音を鳴らせます。")},
        {cmb_Sound, QStringLiteral("鳴らしたい音を一覧から選んでください。")},
        {btn_Play, QStringLiteral("撮影音を試聴できます。")},
        {lbl_SoundRnd, QStringLiteral("撮影音選択をランダムで行えます。")},
        {btn_OpenFolder, folderHint},
        {lbl_Folder, folderHint},
        {cb_Key1_ToClipboard, clipHint},
        {cb_Key2_ToClipboard, clipHint},
        {cb_Key3_ToClipboard, clipHint},
        {lbl_TimerMinSec, QStringLiteral("Shift＋右クリックで秒単位に変更できます。PC性能によっては操作不能になるかもしれないので非推奨の機能です。")},
        {chk_ExecUO, QStringLiteral("Fotomaruを起動したら同時にUOも起動できます。※すでにUOが起動中の場合を除く")},
        {btn_ExecUO, QStringLiteral("同時起動させたいアプリを指定してください。( 3Dクライアント＝uopatch.exe、"
                                    "2Dクライアント=UO.exe、UOA＝UOAssist.exe を指定してください )")},
        {cmb_Color, QStringLiteral("アプリの見た目(配色)を変更できます。")},
        {cb_AutoStart, QStringLiteral("パソコン起動時に自動起動します。起動し忘れを防げます。")},
    };
    for (const auto& [widget, text] : hints) {
        widget->setToolTip(text);
        // Without an explicit duration Qt derives one from the length of the text.
        widget->setToolTipDuration(10000);
    }
}

void MainWindow::widenSoundList() {
    // Rounded up so the list never falls below the ratio: a closed width of 101 gives 151.5, hence
    // 152.
    cmb_Sound->view()->setMinimumWidth(int(std::ceil(1.5 * cmb_Sound->width())));
}

// Climbs from the widget under the pointer through its parents, so a hit on a part inside a combo
// box counts too. With no widget of the program there, the loop does not run and the wheel turn
// passes.
bool MainWindow::swallowsWheel(const QPoint& globalPos) const {
    QWidget* under = QApplication::widgetAt(globalPos);
    for (QWidget* w = under; w; w = w->parentWidget()) {
        // cb_KeyAdd3, cb_Key3 and cmb_Color are not in this list, so the wheel still reaches them.
        for (QComboBox* swallowed : {cb_PNGorJPG, cb_KeyAdd1, cb_Key1, cb_Timer, cb_KeyAdd2, cb_Key2, cmb_Sound})
            if (w == swallowed)
                return true;
        if (w == this)
            break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing is never refused; a failed write is shown and the program ends all the same.
    if (!closed_) {
        // Set before the signal, so that a close() made from a slot of closing() does not emit it
        // again.
        closed_ = true;
        emit closing();
    }
    e->accept();
}

bool MainWindow::event(QEvent* e) {
    // Repeated at each activation because the minimum depends on the width the closed box has at
    // that moment.
    if (e->type() == QEvent::WindowActivate)
        runHandler(dialogs_, [this] { widenSoundList(); });
    return QWidget::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        // isAncestorOf() stops at window borders, so an opened combo list, which is a popup window
        // of its own, can still be scrolled. Receivers that are not widgets, such as a QWindow,
        // give a null w and pass through.
        if (w && (w == this || isAncestorOf(w))) {
            const auto* wheel = static_cast<QWheelEvent*>(e);
            if (swallowsWheel(wheel->globalPosition().toPoint()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
