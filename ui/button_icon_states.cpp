#include "ui/button_icon_states.h"

#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace tarvo
{

namespace
{

// A disabled button's picture, faded to a third and without colour. The style's own
// disabled picture greys a picture, and the theme's action pictures are grey already: a
// disabled arrow looked like an enabled one.
QPixmap fadedPixmap(const QPixmap& normal)
{
    QImage picture = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qGray(pixel);
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel) * 3 / 10);
        }
    }
    QPixmap faded = QPixmap::fromImage(picture);
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    return faded;
}

// An enabled button's picture, inked when the theme drew it pale grey (Adwaita's legacy
// arrows and play sign are light outlines that read as disabled); coloured pictures and
// dark ones stay as they are.
QPixmap inkedPixmap(const QPixmap& normal)
{
    QImage picture = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 weight = 0;
    qint64 lightness = 0;
    qint64 colour = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            weight += alpha;
            lightness += qint64(alpha) * qGray(pixel);
            colour += qint64(alpha) * (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
                                       std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}));
        }
    }
    if (weight == 0 || lightness / weight < 150 || colour / weight > 40)
        return normal;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(qRed(pixel) * 11 / 20, qGreen(pixel) * 11 / 20, qBlue(pixel) * 11 / 20,
                            qAlpha(pixel));
        }
    }
    QPixmap inked = QPixmap::fromImage(picture);
    inked.setDevicePixelRatio(normal.devicePixelRatio());
    return inked;
}

// Any picture, inked when pale and faded when disabled (above); kept per size and mode,
// since a button asks on every paint.
class FadedWhenDisabledEngine : public QIconEngine
{
public:
    explicit FadedWhenDisabledEngine(QIcon icon) : m_icon(std::move(icon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap shown = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                shown.deviceIndependentSize().toSize(), rect),
                            shown);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        const auto key =
            std::tuple{size.width(), size.height(), int(mode), int(state), qRound(scale * 100)};
        if (const auto found = m_made.find(key); found != m_made.end())
            return found->second;
        QPixmap made;
        if (mode == QIcon::Selected)
            made = m_icon.pixmap(size, scale, mode, state);
        else {
            made = inkedPixmap(m_icon.pixmap(size, scale, QIcon::Normal, state));
            if (mode == QIcon::Disabled)
                made = fadedPixmap(made);
        }
        m_made.emplace(key, made);
        return made;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    QString iconName() override { return m_icon.name(); }
    bool isNull() override { return m_icon.isNull(); }
    QIconEngine* clone() const override { return new FadedWhenDisabledEngine(m_icon); }

private:
    QIcon m_icon;
    std::map<std::tuple<int, int, int, int, int>, QPixmap> m_made;
};

} // namespace

QIcon withButtonStates(const QIcon& icon)
{
    return QIcon(new FadedWhenDisabledEngine(icon));
}

} // namespace tarvo
