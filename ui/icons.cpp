#include "ui/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTransform>

namespace tarvo
{

namespace
{

QIcon standard(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// The style has no "to the top/bottom" arrows; its skip buttons turned upright are those.
QIcon upright(QStyle::StandardPixmap pixmap)
{
    const QPixmap source = standard(pixmap).pixmap(QSize(32, 32));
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

QIcon themed(const char* name, const QIcon& fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

QIcon roleIcon(IconRole role)
{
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
        return themed("go-top", upright(QStyle::SP_MediaSkipBackward));
    case IconRole::Up:
        return themed("go-up", standard(QStyle::SP_ArrowUp));
    case IconRole::Copy:
        return themed("edit-copy", twoSheets());
    case IconRole::Delete:
        return themed("edit-delete", standard(QStyle::SP_TrashIcon));
    case IconRole::Down:
        return themed("go-down", standard(QStyle::SP_ArrowDown));
    case IconRole::PullDown:
        return themed("go-bottom", upright(QStyle::SP_MediaSkipForward));
    case IconRole::Help:
        return themed("help-contents", standard(QStyle::SP_DialogHelpButton));
    case IconRole::CheckAll:
        return themed("edit-select-all", standard(QStyle::SP_DialogApplyButton));
    case IconRole::UncheckAll:
        return themed("edit-select-none", standard(QStyle::SP_DialogCancelButton));
    case IconRole::Shuffle:
        return themed("media-playlist-shuffle", standard(QStyle::SP_BrowserReload));
    case IconRole::Clear:
        return themed("edit-clear-all", standard(QStyle::SP_DialogResetButton));
    case IconRole::ClearMusic:
        return themed("audio-volume-muted", standard(QStyle::SP_MediaVolumeMuted));
    case IconRole::ClearCommercials:
        return themed("edit-clear", standard(QStyle::SP_DialogDiscardButton));
    case IconRole::Cancel:
        return themed("process-stop", standard(QStyle::SP_BrowserStop));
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
