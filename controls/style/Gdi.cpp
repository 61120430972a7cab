/*
 * Wraps a QPainter for pixel-exact drawing with exclusive-edge boxes. The constructor saves the
 * painter's state and the destructor restores it, so a Gdi must not outlive the paint scope it was
 * made in. Shapes are built from one-pixel or box fills in the Gdi's own pen and brush colours,
 * which are kept apart from the QPainter pen. An invalid QColor stands for no pen or no brush.
 */
#include "controls/style/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace controls::style {

Gdi::Gdi(QPainter& p) : p_(p) {
  p_.save();
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setBrush(Qt::NoBrush);
}

Gdi::~Gdi() { p_.restore(); }

void Gdi::fill(const Box& b, const QColor& c) {
  if (!b.isEmpty()) p_.fillRect(b.rect(), c);
}

void Gdi::hline(int x1, int x2, int y, const QColor& c) {
  if (x2 < x1) std::swap(x1, x2);
  p_.fillRect(QRect(x1, y, x2 - x1 + 1, 1), c);
}

void Gdi::vline(int x, int y1, int y2, const QColor& c) {
  if (y2 < y1) std::swap(y1, y2);
  p_.fillRect(QRect(x, y1, 1, y2 - y1 + 1), c);
}

void Gdi::rectangle(const Box& b) {
  if (b.isEmpty()) return;
  // With an outline, the fill is shrunk by one pixel so that the brush never lies under the pen; a
  // 10 x 10 box gets an 8 x 8 inside.
  if (brush_.isValid()) fill(pen_.isValid() ? b.shrunk(1) : b, brush_);
  if (!pen_.isValid()) return;
  hline(b.left, b.right - 1, b.top, pen_);
  hline(b.left, b.right - 1, b.bottom - 1, pen_);
  vline(b.left, b.top, b.bottom - 1, pen_);
  vline(b.right - 1, b.top, b.bottom - 1, pen_);
}

void Gdi::roundRect(const Box& b, int ellipse) {
  if (b.width() < 4 || b.height() < 4) {
    rectangle(b);
    return;
  }
  const int c = ellipse >= 4 ? 2 : 1;  // pixels cut along each edge at a corner
  const int l = b.left, t = b.top, r = b.right - 1, bo = b.bottom - 1;
  if (brush_.isValid()) {
    fill(Box{l + 1, t + 1, r, bo}, brush_);
  }
  if (!pen_.isValid()) return;
  // For box 0,0,10,10 with ellipse 4: each edge runs from 2 to 7, and the pixels (1,1), (8,1),
  // (1,8) and (8,8) close the corners diagonally over the brush fill.
  hline(l + c, r - c, t, pen_);
  hline(l + c, r - c, bo, pen_);
  vline(l, t + c, bo - c, pen_);
  vline(r, t + c, bo - c, pen_);
  if (c == 2) {
    pixel(l + 1, t + 1, pen_);
    pixel(r - 1, t + 1, pen_);
    pixel(l + 1, bo - 1, pen_);
    pixel(r - 1, bo - 1, pen_);
  } else if (brush_.isValid()) {
    // Nothing outside the outline: the corner pixels stay as they were.
  }
}

void Gdi::frame3D(const Box& b, const QColor& topLeft, const QColor& bottomRight) {
  if (b.isEmpty()) return;
  const int l = b.left, t = b.top, r = b.right - 1, bo = b.bottom - 1;
  vline(l, t, bo, topLeft);
  // The top line stops one pixel short of the right edge, or at l when the box is one pixel wide.
  // The right and bottom lines are drawn last, so their colour wins at the two shared corners.
  hline(l, r - 1 < l ? l : r - 1, t, topLeft);
  vline(r, t, bo, bottomRight);
  hline(l, r, bo, bottomRight);
}

void Gdi::line(int x1, int y1, int x2, int y2) { polyline({QPoint(x1, y1), QPoint(x2, y2)}); }

void Gdi::polyline(std::initializer_list<QPoint> points) {
  if (!pen_.isValid() || points.size() < 2) return;
  // Bresenham per segment; each segment leaves out its end point, which the
  // next segment starts with (the polyline's last point stays out).
  const QPoint* prev = nullptr;
  for (const QPoint& pt : points) {
    if (prev) {
      int x0 = prev->x(), y0 = prev->y();
      const int x1 = pt.x(), y1 = pt.y();
      const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
      const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
      int err = dx + dy;
      // A segment from (0,0) to (3,1) draws (0,0), (1,0) and (2,1), then stops before (3,1).
      while (x0 != x1 || y0 != y1) {
        pixel(x0, y0, pen_);
        const int e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x0 += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y0 += sy;
        }
      }
    }
    prev = &pt;
  }
}

void Gdi::pixel(int x, int y, const QColor& c) { p_.fillRect(QRect(x, y, 1, 1), c); }

void Gdi::focusRect(const Box& b) {
  if (b.width() < 2 || b.height() < 2) return;
  p_.save();
  // XOR with white inverts each pixel, so drawing the same rectangle twice restores what was under
  // it. The side loops skip the top and bottom rows so that no pixel is inverted twice and
  // cancelled.
  p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QColor white(255, 255, 255);
  const int l = b.left, t = b.top, r = b.right - 1, bo = b.bottom - 1;
  for (int x = l; x <= r; x += 2) {
    p_.fillRect(QRect(x, t, 1, 1), white);
    p_.fillRect(QRect(x, bo, 1, 1), white);
  }
  for (int y = t + 2; y < bo; y += 2) {
    p_.fillRect(QRect(l, y, 1, 1), white);
    p_.fillRect(QRect(r, y, 1, 1), white);
  }
  p_.restore();
}

}  // namespace controls::style
