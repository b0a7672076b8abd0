// A probe the desktop tests load into the real program through Qt's hook for
// generic plugins (QT_PLUGIN_PATH=<folder holding generic/>,
// QT_QPA_GENERIC_PLUGINS=mokranprobe), so the program runs unchanged and
// without arguments. It stands in for the user: it answers each message box
// with its default button and, once the main window is on screen and painted,
// closes it the way a window manager's close request does. What it sees goes
// to the file named by MOKRAN_PROBE_REPORT, one "key=value" a line:
//   box=<caption>|<text>|<icon>    a message box, then answered
//   platform, app_id, title, exposed, drives=<count>, drive=<caption> ...
//   closing                        the close request was sent
//   quit                           the event loop ended
// With MOKRAN_PROBE_HOLD=<file>, the window is closed only once that file
// exists, so that a test can look at it from outside first.
// With MOKRAN_PROBE_TRIGGER=<action>,<action>..., the actions of those
// object names are triggered in turn once the window is on screen, then
// "triggered=<the list>" is reported. With MOKRAN_PROBE_KEEP_BOXES=1 the
// boxes are reported once each and left open. With MOKRAN_PROBE_ACTIVATE=1
// the window is given the focus once on screen, as a desktop gives it.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

class Probe : public QObject {
public:
    Probe()
        : report_(qEnvironmentVariable("MOKRAN_PROBE_REPORT")),
          hold_(qEnvironmentVariable("MOKRAN_PROBE_HOLD")),
          trigger_(qEnvironmentVariable("MOKRAN_PROBE_TRIGGER")),
          keepBoxes_(qEnvironmentVariableIntValue("MOKRAN_PROBE_KEEP_BOXES") == 1),
          activate_(qEnvironmentVariableIntValue("MOKRAN_PROBE_ACTIVATE") == 1)
    {
        connect(&timer_, &QTimer::timeout, this, &Probe::tick);
        timer_.start(20);
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { write(QStringLiteral("quit")); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The program may show the same box again: each showing is a box.
        if (event->type() == QEvent::Show && watched == reportedBox_)
            reportedBox_ = nullptr;
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            if (auto* main = qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window())) {
                window_ = main;
                painted_ = true;
            }
        }
        return false;
    }

private:
    void write(const QString& line)
    {
        QFile file(report_);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(line.toUtf8() + '\n');
    }

    static QString iconName(QMessageBox::Icon icon)
    {
        switch (icon) {
        case QMessageBox::Critical: return QStringLiteral("critical");
        case QMessageBox::Warning: return QStringLiteral("warning");
        case QMessageBox::Information: return QStringLiteral("information");
        case QMessageBox::Question: return QStringLiteral("question");
        default: return QStringLiteral("none");
        }
    }

    void tick()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            if (box != reportedBox_)
                write(QStringLiteral("box=%1|%2|%3").arg(box->windowTitle(), box->text(), iconName(box->icon())));
            reportedBox_ = box;
            if (keepBoxes_)
                return;
            if (QPushButton* button = box->defaultButton())
                button->click();
            else
                box->reject();
            return;
        }
        if (!window_ || !painted_)
            return;
        QWindow* handle = window_->windowHandle();
        if (!reported_) {
            if (!handle || !handle->isExposed())
                return;
            reported_ = true;
            write(QStringLiteral("platform=") + QGuiApplication::platformName());
            write(QStringLiteral("app_id=") + QGuiApplication::desktopFileName());
            write(QStringLiteral("title=") + window_->windowTitle());
            write(QStringLiteral("exposed=1"));
            if (auto* drives = window_->findChild<QListWidget*>(QStringLiteral("driveList"))) {
                write(QStringLiteral("drives=%1").arg(drives->count()));
                for (int i = 0; i < drives->count(); ++i)
                    write(QStringLiteral("drive=") + drives->item(i)->text());
            }
        }
        if (activate_) {
            activate_ = false;
            window_->activateWindow();
        }
        if (!trigger_.isEmpty()) {
            // Queued, so that a box one of them opens runs in its own loop, under this timer.
            for (const QString& name : trigger_.split(u',')) {
                if (auto* action = window_->findChild<QAction*>(name))
                    QTimer::singleShot(0, action, &QAction::trigger);
            }
            QTimer::singleShot(0, this, [this, names = trigger_] { write(QStringLiteral("triggered=") + names); });
            trigger_.clear();
        }
        if (closing_ || (!hold_.isEmpty() && !QFile::exists(hold_)))
            return;
        closing_ = true;
        write(QStringLiteral("closing"));
        QCoreApplication::postEvent(handle, new QCloseEvent);
    }

    QString report_;
    QString hold_;
    QString trigger_; // the actions still to trigger
    bool keepBoxes_;
    bool activate_; // the window is still to be given the focus
    QPointer<QMessageBox> reportedBox_;
    QTimer timer_;
    QPointer<QMainWindow> window_;
    bool painted_ = false;
    bool reported_ = false;
    bool closing_ = false;
};

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("mokranprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "Probe.moc"
