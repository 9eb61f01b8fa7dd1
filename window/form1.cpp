#include "window/form1.h"

#include "window/formlabel.h"
#include "window/gamefont.h"
#include "window/keymap.h"
#include "window/speedbarstyle.h"
#include "window/tickcount.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// The layout was drawn for the client area that a 640 x 480 window of the classic fixed frame
// leaves inside; window managers draw frames of their own, so that client area is what we fix.
constexpr int FrameWidth = 2;
constexpr int FrameHeight = 36;
constexpr int ClientWidth = 640 - FrameWidth;
constexpr int ClientHeight = 480 - FrameHeight;

constexpr int SpeedLevels = 4;
constexpr int SpeedLargeStep = 5;
constexpr int TimerInterval = 1;

QColor ToQColor(Colour colour)
{
    return {colour.Red, colour.Green, colour.Blue};
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      flow_(*this, state_)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ムルテカ"));
    setFont(GameFont());
    // The window itself never takes the focus: while no control holds it, keys come to the
    // window all the same, and a click on the background leaves a control's focus alone.
    setFocusPolicy(Qt::NoFocus);
    // Every repaint covers its whole region, with the canvas or the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateControls();

    for (std::size_t i = 0; i < timers_.size(); ++i) {
        QTimer &timer = timers_.at(i).timer;
        timer.setInterval(TimerInterval);
        timer.setTimerType(Qt::PreciseTimer);
        const auto which = static_cast<Timer>(i);
        connect(&timer, &QTimer::timeout, this, [this, which] { Fire(which); });
    }

    flow_.OnLoad();
    // Timer1 is enabled from the start, so the match begins as soon as the event loop runs.
    Form1::StartTimer(Timer::Timer1);

    // The frame is not known before the window manager adds it; moveEvent centres again then.
    CentreOnScreen();
}

Form1::~Form1()
{
    // The slider goes before the style it is drawn with.
    delete hScroll1_;
}

void Form1::CreateControls()
{
    struct LabelLayout
    {
        const char *name;
        QRect geometry;
        QString text;
        Qt::Alignment alignment;
        bool shown;
        // Which of the flow's labels it is; none for the legends, whose text never changes.
        std::optional<Control> control;
    };
    const LabelLayout labels[] = {
        {"Label7", {16, 16, 57, 17}, QStringLiteral("1Player"), Qt::AlignLeft, true, {}},
        {"Label3", {88, 16, 57, 17}, QString(), Qt::AlignHCenter, true, Control::Label3},
        {"Label4", {488, 16, 73, 17}, QString(), Qt::AlignHCenter, true, Control::Label4},
        {"Label8", {576, 16, 49, 17}, QStringLiteral("2Player"), Qt::AlignRight, true, {}},
        {"Label5", {-24, 72, 361, 73}, QString(), Qt::AlignHCenter, true, Control::Label5},
        {"Label6", {280, 72, 377, 73}, QString(), Qt::AlignHCenter, true, Control::Label6},
        {"Label1",
         {152, 296, 49, 57},
         QStringLiteral("1Player 1:グー  2:チョキ 3:パー"),
         Qt::AlignLeft,
         true,
         {}},
        {"Label2",
         {440, 296, 81, 57},
         QStringLiteral("2Player(ﾃﾝｷｰ) 1:グー        2:チョキ  3:パー"),
         Qt::AlignLeft,
         true,
         {}},
        {"Label10", {280, 320, 81, 17}, QStringLiteral("ESC:速度調整"), Qt::AlignLeft, true, {}},
        {"Label11",
         {72, 376, 33, 17},
         QStringLiteral("最速"),
         Qt::AlignLeft,
         false,
         Control::Label11},
        {"Label12",
         {512, 376, 33, 17},
         QStringLiteral("遅い"),
         Qt::AlignLeft,
         false,
         Control::Label12},
    };
    for (const LabelLayout &layout : labels) {
        auto *label = new FormLabel(layout.text, layout.alignment, this);
        label->setObjectName(QLatin1String(layout.name));
        label->setGeometry(layout.geometry);
        label->setVisible(layout.shown);
        if (layout.control) {
            labels_.at(static_cast<std::size_t>(*layout.control)) = label;
        }
    }

    FormLabel *label6 = LabelFor(Control::Label6);
    QPalette black = label6->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label6->setPalette(black);

    command2_ = new QPushButton(QStringLiteral("もういっちょ！(Press Enter or Space)"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setGeometry(200, 176, 241, 33);
    // Outside a dialog a push button ignores Enter unless told to take it.
    command2_->setAutoDefault(true);
    command2_->hide();
    connect(command2_, &QPushButton::clicked, this, [this] { flow_.OnRematch(); });

    hScroll1_ = new QScrollBar(Qt::Horizontal, this);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    hScroll1_->setAccessibleName(QStringLiteral("速度"));
    hScroll1_->setGeometry(96, 376, 409, 17);
    speedBarStyle_ = std::make_unique<SpeedBarStyle>();
    hScroll1_->setStyle(speedBarStyle_.get());
    hScroll1_->setRange(0, SpeedLevels);
    hScroll1_->setSingleStep(1);
    hScroll1_->setPageStep(SpeedLargeStep);
    hScroll1_->setValue(0);
    hScroll1_->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys are inverted by default; the right arrow must go towards "遅い".
    hScroll1_->setInvertedControls(false);
    // The toolkit's menu (in English) would be the only thing of the window not in Japanese.
    hScroll1_->setContextMenuPolicy(Qt::PreventContextMenu);
    hScroll1_->installEventFilter(this);
    hScroll1_->hide();

    command1_ = new QPushButton(QStringLiteral("OK"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(272, 400, 65, 25);
    command1_->setAutoDefault(true);
    // While paused the slider keeps the focus, even when OK is pressed and let go elsewhere,
    // so that the arrow keys always move it.
    command1_->setFocusProxy(hScroll1_);
    command1_->hide();
    connect(command1_, &QPushButton::clicked, this, [this] { flow_.OnOk(); });
}

QWidget *Form1::WidgetFor(Control control) const
{
    switch (control) {
    case Control::HScroll1:
        return hScroll1_;
    case Control::Command1:
        return command1_;
    case Control::Command2:
        return command2_;
    default:
        return LabelFor(control);
    }
}

FormLabel *Form1::LabelFor(Control label) const
{
    const auto index = static_cast<std::size_t>(label);
    return index < labels_.size() ? labels_.at(index) : nullptr;
}

void Form1::SetOuterSize(int width, int height)
{
    setFixedSize(width - FrameWidth, height - FrameHeight);
}

void Form1::SetText(Control label, std::string_view utf8)
{
    FormLabel *target = LabelFor(label);
    if (target == nullptr) {
        return;
    }
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (target->text() != text) {
        target->ShowText(text);
    }
}

void Form1::SetVisible(Control control, bool shown)
{
    QWidget *widget = WidgetFor(control);
    if (widget == nullptr) {
        return;
    }
    const bool hadFocus = widget->hasFocus();
    widget->setVisible(shown);
    if (shown && (control == Control::Command2 || control == Control::HScroll1)) {
        // The rematch button takes Enter and Space; the slider takes the arrow keys.
        widget->setFocus(Qt::OtherFocusReason);
    } else if (!shown && hadFocus) {
        // Back to the players' keys, which the window gets while no control holds the focus.
        widget->clearFocus();
    }
}

void Form1::SetFontSize(Control label, int points)
{
    FormLabel *target = LabelFor(label);
    const int pixels = FormPixelSize(points);
    if (target == nullptr || target->font().pixelSize() == pixels) {
        return;
    }
    QFont font = target->font();
    font.setPixelSize(pixels);
    target->setFont(font);
}

void Form1::SetTextColor(Control label, Colour colour)
{
    FormLabel *target = LabelFor(label);
    if (target == nullptr || target->palette().color(QPalette::WindowText) == ToQColor(colour)) {
        return;
    }
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    target->setPalette(palette);
}

QImage Form1::Canvas() const
{
    QImage picture(ClientWidth, ClientHeight, QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    QPainter(&picture).drawImage(0, canvasTop_, canvas_);
    return picture;
}

void Form1::CoverRows(int top, int bottom)
{
    const bool empty = canvas_.isNull();
    if (!empty && top >= canvasTop_ && bottom < canvasTop_ + canvas_.height()) {
        return;
    }
    if (!empty) {
        top = std::min(top, canvasTop_);
        bottom = std::max(bottom, canvasTop_ + canvas_.height() - 1);
    }
    QImage rows(ClientWidth, bottom - top + 1, QImage::Format_RGB32);
    rows.fill(palette().color(QPalette::Window));
    if (!empty) {
        QPainter(&rows).drawImage(0, canvasTop_ - top, canvas_);
    }
    canvas_ = std::move(rows);
    canvasTop_ = top;
}

void Form1::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    const QRect box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                            QPoint(std::max(x1, x2), std::max(y1, y2)))
                          .intersected(QRect(0, 0, ClientWidth, ClientHeight));
    if (box.isEmpty()) {
        return;
    }
    CoverRows(box.top(), box.bottom());
    // Each step draws the whole bar, but only the few columns the front line crossed change:
    // fill just those, and leave it to PresentCanvas to tell the screen.
    const QRgb pixel = qRgb(colour.Red, colour.Green, colour.Blue);
    KeepShown(box);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *drawn = reinterpret_cast<const QRgb *>(canvas_.constScanLine(y - canvasTop_));
        int left = box.left();
        int right = box.right();
        while (left <= right && drawn[left] == pixel) {
            ++left;
        }
        while (right >= left && drawn[right] == pixel) {
            --right;
        }
        if (left <= right) {
            auto *line = reinterpret_cast<QRgb *>(canvas_.scanLine(y - canvasTop_));
            std::fill(line + left, line + right + 1, pixel);
            drawnSinceShown_ |= QRect(left, y, right - left + 1, 1);
        }
    }
}

void Form1::KeepShown(const QRect &box)
{
    if (box.isEmpty() || shownArea_.contains(box)) {
        return;
    }
    // Outside the area kept so far nothing has been drawn yet: the canvas there is the screen.
    const QRect grown = shownArea_ | box;
    QImage shown = canvas_.copy(grown.translated(0, -canvasTop_));
    if (!shown_.isNull()) {
        QPainter(&shown).drawImage(shownArea_.topLeft() - grown.topLeft(), shown_);
    }
    shown_ = shown;
    shownArea_ = grown;
}

void Form1::PresentCanvas()
{
    if (drawnSinceShown_.isEmpty()) {
        return;
    }
    // The red box turns the front line's column red and the blue box turns it back: a bar that
    // holds still sends nothing, a moving one the columns it gained.
    QRect differs;
    for (int y = drawnSinceShown_.top(); y <= drawnSinceShown_.bottom(); ++y) {
        const auto *drawn = reinterpret_cast<const QRgb *>(canvas_.constScanLine(y - canvasTop_));
        auto *shown = reinterpret_cast<QRgb *>(shown_.scanLine(y - shownArea_.top()));
        const int from = shownArea_.left();
        int left = drawnSinceShown_.left();
        int right = drawnSinceShown_.right();
        while (left <= right && drawn[left] == shown[left - from]) {
            ++left;
        }
        while (right >= left && drawn[right] == shown[right - from]) {
            --right;
        }
        if (left <= right) {
            std::copy(drawn + left, drawn + right + 1, shown + left - from);
            differs |= QRect(left, y, right - left + 1, 1);
        }
    }
    drawnSinceShown_ = QRect();
    if (differs.isEmpty()) {
        return;
    }
    // At a fractional scale a device pixel may straddle a changed column and an unchanged one
    // and show either. Qt rounds the rectangle to whole device pixels and can leave such a pixel
    // out, to keep its old colour for good; a form pixel more all round takes in every one.
    const qreal ratio = devicePixelRatio();
    if (ratio != std::floor(ratio)) {
        differs.adjust(-1, -1, 1, 1);
    }
    update(differs);
}

int Form1::SliderValue() const
{
    return hScroll1_->value();
}

void Form1::StartTimer(Timer timer)
{
    RoutineTimer &routine = TimerFor(timer);
    routine.enabled = true;
    if (!routine.running && !closed_) {
        routine.timer.start();
    }
}

void Form1::StopTimer(Timer timer)
{
    RoutineTimer &routine = TimerFor(timer);
    routine.enabled = false;
    routine.timer.stop();
}

void Form1::Fire(Timer timer)
{
    RoutineTimer &routine = TimerFor(timer);
    // The routine pumps events while it waits; the timer must not fire it again meanwhile.
    routine.timer.stop();
    if (routine.running || closed_) {
        return;
    }
    routine.running = true;
    if (timer == Timer::Timer1) {
        flow_.RunMatchLoop();
    } else {
        flow_.RunFinish();
    }
    routine.running = false;
    if (closed_) {
        QMetaObject::invokeMethod(this, &Form1::EndWhenIdle, Qt::QueuedConnection);
        return;
    }
    // A paused match returns without pumping again: its last step still has to be shown.
    PresentCanvas();
    if (routine.enabled) {
        routine.timer.start();
    }
}

bool Form1::PumpEvents()
{
    if (!closed_) {
        PresentCanvas();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return !closed_;
}

std::uint32_t Form1::GetTickCount() const
{
    return TickCount();
}

void Form1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The canvas holds the rows of the bar. Around them, and wherever a window manager gives the
    // window more room than the form's, the background.
    const QRect band(0, canvasTop_, canvas_.width(), canvas_.height());
    for (const QRect &rect : event->region() & band) {
        painter.drawImage(rect, canvas_, rect.translated(0, -canvasTop_));
    }
    for (const QRect &rect : event->region() - band) {
        painter.fillRect(rect, palette().color(QPalette::Window));
    }
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    flow_.OnKey(KeyCodeFor(*event));
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (ending_) {
        event->accept();
        return;
    }
    // The close can arrive in the middle of a paint of this window: on Wayland, the paint reads
    // the compositor's events while it waits for a free buffer, and a close among them is
    // handled on the spot. Taking the window down now would pull it from under that paint, so
    // the close is refused here, the game stops drawing, and the window goes once back in the
    // main event loop.
    event->ignore();
    if (!closed_) {
        closed_ = true;
        for (RoutineTimer &routine : timers_) {
            routine.timer.stop();
        }
        QMetaObject::invokeMethod(this, &Form1::EndWhenIdle, Qt::QueuedConnection);
    }
}

bool Form1::event(QEvent *event)
{
    // Once closed the window shows no more frames, not even of what was drawn before.
    if (closed_ && event->type() == QEvent::UpdateRequest) {
        return true;
    }
    return QWidget::event(event);
}

void Form1::EndWhenIdle()
{
    // A routine that was waiting when the close came still has to unwind; Fire calls again
    // once it has returned.
    if (ending_) {
        return;
    }
    for (const RoutineTimer &routine : timers_) {
        if (routine.running) {
            return;
        }
    }
    ending_ = true;
    // Qt's Wayland plugin is not safe in its own teardown: hiding the window destroys its
    // Wayland objects, and on a busy machine libwayland can abort there on one that has no
    // references left; and when the compositor's answer arrives as the event loop winds down,
    // one of the plugin's reading threads waits for a read that nobody will do any more.
    // Nothing of the game is left to run or to show, so on Wayland the program ends here with
    // the window as it is, and the compositor frees what the window held.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::_Exit(EXIT_SUCCESS);
    }
    close();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == hScroll1_ && event->type() == QEvent::Wheel) {
        WheelSlider(*static_cast<QWheelEvent *>(event));
        return true;
    }
    // With the slider in focus, Enter or Space confirms the speed as OK would.
    if (watched == hScroll1_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Space) {
            command1_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::WheelSlider(const QWheelEvent &event)
{
    // As on a horizontal scroll bar of the desktop, turning the wheel down (or right) goes
    // towards the end, "遅い"; one notch is one level, whatever the modifiers.
    constexpr int Notch = QWheelEvent::DefaultDeltasPerStep;
    const QPoint delta = event.angleDelta();
    wheelRemainder_ -= delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder_ / Notch;
    wheelRemainder_ %= Notch;
    if (notches != 0) {
        hScroll1_->setValue(hScroll1_->value() + notches);
    }
}

bool Form1::focusNextPrevChild(bool /*next*/)
{
    // Each phase shows at most one control that takes keys (OK hands its focus to the slider),
    // so there is nowhere else for the focus to go.
    return true;
}

void Form1::CentreOnScreen()
{
    const QScreen *screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A window manager's frame arrives after the window is first shown: centre the window
    // as the player sees it, once, as soon as its frame is known.
    if (!centredWithFrame_ && isVisible() && frameGeometry().size() != size()) {
        centredWithFrame_ = true;
        CentreOnScreen();
    }
}
