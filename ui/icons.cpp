#include "ui/icons.h"

#include "ui/button_icon_states.h"

#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvo
{

namespace
{

// The style has no "to the top/bottom" arrows; its skip buttons turned upright are those.
QIcon upright(QStyle::StandardPixmap pixmap)
{
    const QPixmap source = QApplication::style()->standardIcon(pixmap).pixmap(QSize(32, 32));
    return QIcon(source.transformed(QTransform().rotate(90), Qt::SmoothTransformation));
}

// Two sheets, the second over the first: the style has no copy picture.
QIcon twoSheets()
{
    QPixmap canvas(32, 32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x44, 0x55, 0x66), 2));
    painter.setBrush(QColor(0xee, 0xf2, 0xf6));
    painter.drawRoundedRect(QRectF(4, 3, 16, 20), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(12, 9, 16, 20), 2, 2);
    painter.end();
    return QIcon(canvas);
}

const QColor Ink(0x44, 0x55, 0x66);

// A picture drawn at the size asked, when first asked: a button shows one size, and
// drawing every size of every picture while the window is built delayed its first paint.
class DrawnIconEngine : public QIconEngine
{
public:
    using Draw = std::function<QPixmap(const QSize&)>;
    explicit DrawnIconEngine(Draw draw) : m_draw(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const auto key = std::pair{std::pair{size.width(), size.height()}, int(mode)};
        const auto found = m_made.find(key);
        if (found != m_made.end())
            return found->second;
        QPixmap made = m_draw(size);
        if (mode == QIcon::Selected) {
            // As Qt tints a picture icon of its own.
            QStyleOption option;
            option.palette = QApplication::palette();
            made = QApplication::style()->generatedIconPixmap(mode, made, &option);
        }
        m_made.emplace(key, made);
        return made;
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(m_draw); }

private:
    Draw m_draw;
    std::map<std::pair<std::pair<int, int>, int>, QPixmap> m_made;
};

// A picture drawn on a 32×32 grid, at the size a button asks for.
QIcon drawn(const std::function<void(QPainter&)>& draw)
{
    return QIcon(new DrawnIconEngine([draw](const QSize& size) {
        QPixmap canvas(size);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size.width() / 32.0, size.height() / 32.0);
        draw(painter);
        painter.end();
        return canvas;
    }));
}

// A question mark in a circle: the style's own help picture is a lifebuoy few recognise.
QIcon questionMark()
{
    return drawn([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x6f, 0xb3));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    });
}

// Two crossing arrows, as players show shuffle; the style has only the circular arrows
// of "reload", which would promise a repeat.
QIcon crossingArrows()
{
    return drawn([](QPainter& painter) {
        painter.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        for (const auto& [from, to] : {std::pair{9.0, 23.0}, std::pair{23.0, 9.0}}) {
            QPainterPath line;
            line.moveTo(3, from);
            line.cubicTo(15, from, 13, to, 24, to);
            painter.drawPath(line);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink);
        for (const qreal y : {9.0, 23.0})
            painter.drawPolygon(QPolygonF{{23, y - 5}, {30, y}, {23, y + 5}});
    });
}

// Three rows of the list, each a check box and a line of text, all ticked or all empty:
// the two buttons set or clear the rows' check marks. The naming scheme's select-all
// picture (a page in a dashed frame) says "select text", and it has no "select none".
QIcon checkBoxRows(bool ticked)
{
    return drawn([ticked](QPainter& painter) {
        for (const qreal top : {3.0, 12.5, 22.0}) {
            painter.setPen(QPen(Ink, 1.6));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(3, top, 8, 8), 1.5, 1.5);
            painter.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(15, top + 4), QPointF(29, top + 4));
            if (ticked) {
                painter.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), 2.4, Qt::SolidLine, Qt::RoundCap,
                                    Qt::RoundJoin));
                painter.drawPolyline(
                    QPolygonF{{4.5, top + 3.5}, {7, top + 6.5}, {12.5, top - 1.5}});
            }
        }
    });
}

// A picture with a letter in its lower right corner: the three "clear" buttons of the
// rotation differ by what they clear, "М" музыка and "Р" ролики.
QIcon withLetter(const QIcon& base, const QString& letter, const QColor& colour)
{
    return QIcon(new DrawnIconEngine([base, letter, colour](const QSize& size) {
        QPixmap canvas = base.pixmap(size);
        if (canvas.size() != size)
            canvas = canvas.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        canvas.setDevicePixelRatio(1);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size.width() / 32.0, size.height() / 32.0);
        const QRectF corner(15, 15, 17, 17);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colour);
        painter.drawRoundedRect(corner, 3, 3);
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(13);
        painter.setFont(font);
        painter.drawText(corner, Qt::AlignCenter, letter);
        painter.end();
        return canvas;
    }));
}

// Without a desktop session (a bare X server, a kiosk) Qt names no icon theme or only
// "hicolor", which holds no action pictures; Debian's default theme then stands in, so the
// buttons show the same pictures as on a desktop. Platforms with no desktop theme at all
// (offscreen, linuxfb, eglfs) do not even search the system's icon folders.
void preferInstalledTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString current = QIcon::themeName();
        if (!current.isEmpty() && current != QLatin1String("hicolor"))
            return; // the desktop's choice
        QStringList paths = QIcon::themeSearchPaths();
        if (std::all_of(paths.cbegin(), paths.cend(),
                        [](const QString& path) { return path.startsWith(QLatin1Char(':')); })) {
            paths +=
                QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                          QStringLiteral("icons"), QStandardPaths::LocateDirectory);
            QIcon::setThemeSearchPaths(paths);
        }
        for (const QString& path : paths) {
            if (QFileInfo::exists(path + QStringLiteral("/Adwaita/index.theme"))) {
                QIcon::setThemeName(QStringLiteral("Adwaita"));
                return;
            }
        }
    });
}

// A theme icon looked up when it is first shown: the theme's search costs the window's
// start about a quarter of a millisecond an icon, and most buttons sit on pages not shown
// yet. The fallback is made only when the theme lacks the picture.
class ThemeIconEngine : public QIconEngine
{
public:
    ThemeIconEngine(QString name, std::function<QIcon()> fallback)
        : m_name(std::move(name)), m_fallback(std::move(fallback))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Never null: the fallbacks are pictures too. Asked by every button's size hint, so it
    // must not look the icon up.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new ThemeIconEngine(m_name, m_fallback); }

private:
    const QIcon& icon()
    {
        if (!m_icon) {
            // One theme search, as QIcon::fromTheme(name, fallback) makes it.
            QIcon themed = QIcon::fromTheme(m_name);
            m_icon = !themed.isNull() && !themed.availableSizes().isEmpty() ? themed : m_fallback();
        }
        return *m_icon;
    }

    QString m_name;
    std::function<QIcon()> m_fallback;
    std::optional<QIcon> m_icon;
};

QIcon themed(const char* name, const std::function<QIcon()>& fallback)
{
    return QIcon(new ThemeIconEngine(QString::fromLatin1(name), fallback));
}

std::function<QIcon()> standard(QStyle::StandardPixmap pixmap)
{
    return [pixmap] { return QApplication::style()->standardIcon(pixmap); };
}

} // namespace

// The role's picture as the theme or the drawing gives it.
QIcon plainRoleIcon(IconRole role);

QIcon roleIcon(IconRole role)
{
    return withButtonStates(plainRoleIcon(role));
}

QIcon plainRoleIcon(IconRole role)
{
    preferInstalledTheme();
    switch (role) {
    case IconRole::OpenFiles:
        return themed("document-open", standard(QStyle::SP_DialogOpenButton));
    case IconRole::Music:
        return themed("audio-x-generic", standard(QStyle::SP_MediaVolume));
    case IconRole::Commercials:
        return themed("document-open", standard(QStyle::SP_DialogOpenButton));
    case IconRole::Folder:
        return themed("folder-open", standard(QStyle::SP_DirOpenIcon));
    case IconRole::PickFile:
        return themed("document-open", standard(QStyle::SP_FileIcon));
    case IconRole::Build:
        return themed("document-save", standard(QStyle::SP_DialogSaveButton));
    case IconRole::Convert:
        return themed("system-run", standard(QStyle::SP_MediaPlay));
    case IconRole::PullUp:
        return themed("go-top", [] { return upright(QStyle::SP_MediaSkipBackward); });
    case IconRole::Up:
        return themed("go-up", standard(QStyle::SP_ArrowUp));
    case IconRole::Copy:
        return themed("edit-copy", [] { return twoSheets(); });
    case IconRole::Delete:
        return themed("edit-delete", standard(QStyle::SP_TrashIcon));
    case IconRole::Down:
        return themed("go-down", standard(QStyle::SP_ArrowDown));
    case IconRole::PullDown:
        return themed("go-bottom", [] { return upright(QStyle::SP_MediaSkipForward); });
    case IconRole::Help:
        return themed("help-contents", [] { return questionMark(); });
    case IconRole::CheckAll:
        return checkBoxRows(true);
    case IconRole::UncheckAll:
        return checkBoxRows(false);
    case IconRole::Shuffle:
        return themed("media-playlist-shuffle", [] { return crossingArrows(); });
    case IconRole::Clear:
        return themed("edit-clear-all", standard(QStyle::SP_DialogResetButton));
    case IconRole::ClearMusic:
        return withLetter(plainRoleIcon(IconRole::Clear), QStringLiteral("М"),
                          QColor(0x2f, 0x6f, 0xb3));
    case IconRole::ClearCommercials:
        return withLetter(plainRoleIcon(IconRole::Clear), QStringLiteral("Р"),
                          QColor(0xb3, 0x4a, 0x2f));
    case IconRole::Cancel:
        return themed("process-stop", standard(QStyle::SP_BrowserStop));
    case IconRole::Play:
        return themed("media-playback-start", standard(QStyle::SP_MediaPlay));
    case IconRole::Stop:
        return themed("media-playback-stop", standard(QStyle::SP_MediaStop));
    case IconRole::Joint:
        return themed("media-skip-forward", standard(QStyle::SP_MediaSkipForward));
    }
    return {};
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap canvas(size, size);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x6f, 0xb3));
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3 * unit, 3 * unit);
        // A pair of beamed notes.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(3 * unit, 10 * unit, 3.5 * unit, 2.6 * unit));
        painter.drawEllipse(QRectF(9 * unit, 9 * unit, 3.5 * unit, 2.6 * unit));
        painter.drawRect(QRectF(5.6 * unit, 4 * unit, 0.9 * unit, 7.5 * unit));
        painter.drawRect(QRectF(11.6 * unit, 3 * unit, 0.9 * unit, 7.5 * unit));
        QPainterPath beam;
        beam.moveTo(5.6 * unit, 4 * unit);
        beam.lineTo(12.5 * unit, 3 * unit);
        beam.lineTo(12.5 * unit, 5 * unit);
        beam.lineTo(5.6 * unit, 6 * unit);
        painter.drawPath(beam);
        painter.end();
        icon.addPixmap(canvas);
    }
    return icon;
}

} // namespace tarvo
