#!/usr/bin/env python3
"""Writes the built-in skin files (Qt style sheets) from their palettes.

Run from this folder after changing a palette; the .skn files are committed."""

PALETTES = {
    # name: (window top, window bottom, text, button top, button bottom, button text,
    #        hover, header, menu column, panel, field, border, radius)
    "chizh.skn": ("#f6ead8", "#e2c9a6", "#3b2a1a", "#b9875a", "#8c5a32", "#fffaf2", "#d49a5e", "#6b3f1d", "#ead6b8", "#f9f1e4", "#fffdf8", "#8c5a32", 6),
    "Green.skn": ("#e6f4e4", "#b7dcb1", "#173b17", "#4f9d48", "#2f6e2a", "#ffffff", "#6dbb64", "#1f5c1a", "#cfe8c9", "#f1faef", "#ffffff", "#2f6e2a", 8),
    "galaxy.skn": ("#1b1740", "#3a1f5c", "#ece6ff", "#6b4fc9", "#3d2a8a", "#ffffff", "#8b6ff0", "#f5d76e", "#231d52", "#2a2360", "#17133a", "#8b6ff0", 10),
    "_temp.skn": ("#dff5f5", "#9fd6d6", "#0c3b3b", "#1f8a8a", "#0f5e5e", "#ffffff", "#2fb0b0", "#0a4f4f", "#c2e8e8", "#eefafa", "#ffffff", "#0f5e5e", 4),
    "B-Studio.skn": ("#3a3a3a", "#222222", "#f0f0f0", "#f08a24", "#b85c0c", "#1a1a1a", "#ffa64d", "#ffb347", "#2c2c2c", "#333333", "#1e1e1e", "#f08a24", 3),
    "Mac.skn": ("#f2f2f2", "#d9d9d9", "#202020", "#fdfdfd", "#c8d8ee", "#10315e", "#a9c6ef", "#10315e", "#e6e6e6", "#fafafa", "#ffffff", "#9aa7b8", 12),
    "O-Universe.skn": ("#0d2350", "#071330", "#f4ecd2", "#c9a227", "#8a6c12", "#10203f", "#e8c547", "#e8c547", "#0a1c44", "#122a5c", "#0b1a3a", "#c9a227", 7),
    "metallic.skn": ("#e8ebee", "#a9b1ba", "#1d2329", "#d5dbe1", "#8c96a1", "#111820", "#eef2f6", "#2b3640", "#c4cbd3", "#dfe4e9", "#f7f9fb", "#6c7681", 5),
    "Paper.skn": ("#fbf6e9", "#f1e7cf", "#1f2a44", "#fffdf6", "#ece1c4", "#1f2a44", "#f7e7b5", "#7a2e1f", "#f4ecd8", "#fffcf3", "#ffffff", "#b9a57a", 2),
    "winaqua.skn": ("#e3f3ff", "#a7d5f5", "#08304f", "#5cb8f0", "#1f7fc4", "#ffffff", "#86d0ff", "#0b4f82", "#c6e6fb", "#eef8ff", "#ffffff", "#1f7fc4", 14),
    "office2007.skn": ("#dfe9f5", "#c2d6ee", "#15294b", "#fbe3a3", "#f2c455", "#3b2a05", "#ffd87a", "#15428b", "#d4e3f5", "#eaf1fb", "#ffffff", "#8db2e3", 3),
    "Comander.skn": ("#0b0f0b", "#000000", "#b6f5b6", "#1d3b1d", "#0f240f", "#b6f5b6", "#2f5f2f", "#7dff7d", "#081208", "#0d180d", "#000000", "#3fa03f", 0),
}


def luminance(colour):
    """Relative luminance of a #rrggbb colour, as the contrast ratio of WCAG defines it."""
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def tick_colours(p):
    """A ticked box is filled with one of the skin's own strong colours and carries a tick
    in another, so it reads as ticked at a glance; an empty box keeps the field colour."""
    top, bottom, text, btop, bbottom, btext, hover, header, menu, panel, field, border, radius = p
    grounds = (panel, field, top, bottom)
    fill = next((c for c in (border, bbottom, header, text) if min(contrast(c, g) for g in grounds) >= 3.0), text)
    candidates = (field, btext, text, "#ffffff", "#000000")
    tick = next((c for c in candidates if contrast(c, fill) >= 4.5), max(candidates, key=lambda c: contrast(c, fill)))
    return fill, tick.lower()


# A tick drawn on a 16 x 16 box; Qt scales it to the indicator.
TICK = """<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 16 16">
<path d="M3.2 8.4 L6.6 11.6 L12.8 4.6" fill="none" stroke="{colour}" stroke-width="2.4"
 stroke-linecap="round" stroke-linejoin="round"/>
</svg>
"""

# The arrows of scroll bars, spin boxes and drop-downs, pointing up or down, on the same 16 x 16 box.
ARROW = """<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 16 16">
<path d="{path}" fill="none" stroke="{colour}" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
"""
ARROW_PATHS = {"up": "M3 10.8 L8 5.4 L13 10.8", "down": "M3 5.2 L8 10.6 L13 5.2"}


def focus_colour(p):
    """Keyboard focus is a frame in a colour that stands out plainly (3:1) from the panel and both ends of the
    window behind a control; of those, the skin's own colour that stands out best from a button's face and
    border, or black or white where the skin has none that does."""
    top, bottom, text, btop, bbottom, btext, hover, header, menu, panel, field, border, radius = p
    grounds = (panel, top, bottom)
    faces = (border, btop, bbottom)
    def standsOut(c):
        return min(contrast(c, g) for g in grounds) >= 3.0
    own = [c for c in (header, text, btext, border, bbottom) if standsOut(c)]
    best = next((c for c in own if min(contrast(c, f) for f in faces) >= 3.0), None)
    if best is None:
        best = max([c for c in own + ["#000000", "#ffffff"] if standsOut(c)],
                   key=lambda c: min(contrast(c, f) for f in faces))
    return best.lower()


def selection_text(p):
    """Selected text stays readable (4.5:1) on the skin's selection colour."""
    top, bottom, text, btop, bbottom, btext, hover, header, menu, panel, field, border, radius = p
    candidates = (btext, text, field, "#000000", "#ffffff")
    return next((c for c in candidates if contrast(c, hover) >= 4.5), max(candidates, key=lambda c: contrast(c, hover)))


def mix(a, b, share):
    """The colour share of the way from a to b."""
    ca, cb = ([int(c[i:i + 2], 16) for i in (1, 3, 5)] for c in (a, b))
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * share) for x, y in zip(ca, cb))


def arrow_colours(p):
    """Arrows sit on the button gradient: the button text, or black or white where that reads better on both
    ends of it; a spin box at its limit shows its arrow muted toward the button."""
    top, bottom, text, btop, bbottom, btext, hover, header, menu, panel, field, border, radius = p
    candidates = (btext, text, "#000000", "#ffffff")
    arrow = next((c for c in candidates if min(contrast(c, btop), contrast(c, bbottom)) >= 4.5),
                 max(candidates, key=lambda c: min(contrast(c, btop), contrast(c, bbottom))))
    return arrow.lower(), mix(arrow.lower(), btop, 0.55)


TEMPLATE = """/* Darvel skin {name}: a Qt style sheet applied to a whole window. */
QWidget {{ color: {text}; }}
QWidget[themed="true"], QDialog, QMainWindow {{
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {top}, stop:1 {bottom});
}}
QLabel {{ background: transparent; color: {text}; }}
QLabel#SkinLabel1, QLabel#SkinLabel9 {{ color: {header}; font-weight: bold; }}
QLabel#SkinLabel2 {{ background: {panel}; color: {text}; border-top: 2px solid {border}; padding: 2px 6px; }}
QFrame#Frame7 {{ background: {menu}; border: 1px solid {border}; border-radius: {radius}px; }}
QFrame[panel="true"], QGroupBox {{
    background: {panel}; border: 1px solid {border}; border-radius: {radius}px; color: {text};
}}
QGroupBox {{ margin-top: 14px; padding-top: 6px; font-weight: bold; }}
/* Qt mirrors a style sheet's left and right in a right-to-left window: "left" is the right edge. */
/* The title sits on the frame's top line, on the panel's colour, so the box's own background never hides
   the lower half of its letters. */
QGroupBox::title {{ subcontrol-origin: margin; subcontrol-position: top left; padding: 0 8px; color: {header};
    background: {panel}; }}
QPushButton {{
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom});
    color: {btext}; border: 1px solid {border}; border-radius: {radius}px; padding: 3px 8px;
}}
QPushButton:hover {{ background: {hover}; }}
QPushButton:pressed {{ background: {bbottom}; }}
QPushButton:disabled {{ color: #888888; background: {panel}; }}
/* Keyboard focus: a plain frame in a colour that stands out from the panel, on every control that takes it. */
QPushButton:focus {{ border: 2px solid {focus}; }}
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox {{
    background: {field}; color: {text}; border: 1px solid {border}; border-radius: {fradius}px; padding: 2px 4px;
    selection-background-color: {hover}; selection-color: {seltext};
}}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus {{ border: 2px solid {focus}; }}
QComboBox {{ combobox-popup: 0; }}
QComboBox QAbstractItemView {{ background: {field}; color: {text}; selection-background-color: {hover};
    selection-color: {seltext}; }}
QCheckBox, QRadioButton {{ background: transparent; color: {text}; padding: 1px 3px; border: 2px solid transparent; border-radius: 3px; }}
QCheckBox::indicator, QRadioButton::indicator {{ width: 14px; height: 14px; border: 2px solid {text}; background: {field}; }}
QCheckBox::indicator {{ border-radius: 3px; }}
QRadioButton::indicator {{ border-radius: 9px; }}
QCheckBox::indicator:checked {{ background: {fill}; border-color: {fill}; image: url(:/skins/{tickfile}); }}
QRadioButton::indicator:checked {{ background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 {text}, stop:0.5 {text}, stop:0.6 {field}); }}
QCheckBox::indicator:unchecked:hover, QRadioButton::indicator:hover {{ border-color: {fill}; }}
QCheckBox:focus, QRadioButton:focus {{ border: 2px solid {focus}; }}
QTableView {{ background: {field}; color: {text}; gridline-color: {border}; alternate-background-color: {panel};
    selection-background-color: {hover}; selection-color: {seltext}; }}
QTableView, QTreeView, QListView {{ border: 1px solid {border}; }}
QTableView:focus, QTreeView:focus, QListView:focus {{ border: 2px solid {focus}; }}
QTableView#GridRavand {{ border: 1px solid {border}; }}
QTableView#GridRavand::item {{ padding: 2px 10px; }}
QHeaderView::section {{ background: {btop}; color: {btext}; border: 1px solid {border}; padding: 3px; }}
/* Beyond the last row or column a header shows the field's colour, not the platform's light grey. */
QHeaderView {{ background: {field}; }}
QTableCornerButton::section {{ background: {btop}; border: 1px solid {border}; }}
/* Qt's own dialogs (the print dialog's pages, the file dialog's tool buttons) in the skin's colours, so no
   light text stands on the platform's light tabs and buttons. */
QTabWidget::pane {{ background: {panel}; border: 1px solid {border}; border-radius: {fradius}px; }}
QTabBar::tab {{ background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom}); color: {btext};
    border: 1px solid {border}; padding: 4px 12px; }}
QTabBar::tab:selected {{ background: {panel}; color: {text}; font-weight: bold; }}
QTabBar::tab:hover {{ background: {hover}; color: {btext}; }}
QToolButton {{ background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom}); color: {btext};
    border: 1px solid {border}; border-radius: {bradius}px; padding: 2px 4px; }}
QToolButton:hover, QToolButton:checked {{ background: {hover}; }}
QToolButton:focus {{ border: 2px solid {focus}; }}
QProgressBar {{ background: {field}; border: 1px solid {border}; border-radius: {fradius}px; text-align: center; color: {text}; }}
QProgressBar::chunk {{ background: {bbottom}; }}
/* A whole scroll bar of the skin: a track between two arrow buttons, and a handle that still reads as a
   handle when it fills a short track (nothing to scroll). */
QScrollBar:vertical {{ background: {panel}; width: 14px; margin: 10px 0 10px 0; border: 1px solid {border}; }}
QScrollBar::handle:vertical {{ background: {menu}; border: 1px solid {border}; border-radius: 2px; min-height: 8px;
    margin: 1px; }}
QScrollBar::handle:vertical:hover {{ background: {hover}; }}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {{ height: 10px; subcontrol-origin: margin;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom}); border: 1px solid {border}; }}
QScrollBar::sub-line:vertical {{ subcontrol-position: top; }}
QScrollBar::add-line:vertical {{ subcontrol-position: bottom; }}
QScrollBar::add-line:vertical:hover, QScrollBar::sub-line:vertical:hover {{ background: {hover}; }}
QScrollBar::up-arrow:vertical {{ image: url(:/skins/{uparrow}); width: 9px; height: 9px; }}
QScrollBar::down-arrow:vertical {{ image: url(:/skins/{downarrow}); width: 9px; height: 9px; }}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {{ background: none; }}
/* Styled boxes lose the platform's arrows: the spin box's buttons and the drop-down carry the skin's own.
   They sit just inside the box's frame with the same radius on every corner, since Qt mirrors their place
   in a right-to-left window but not a one-sided corner radius. */
QSpinBox::up-button, QSpinBox::down-button {{ subcontrol-origin: border; width: 16px; margin: 1px;
    border: 1px solid {border}; border-radius: {bradius}px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom}); }}
QSpinBox::up-button {{ subcontrol-position: top right; }}
QSpinBox::down-button {{ subcontrol-position: bottom right; }}
QSpinBox::up-button:hover, QSpinBox::down-button:hover {{ background: {hover}; }}
QSpinBox::up-arrow {{ image: url(:/skins/{uparrow}); width: 11px; height: 11px; }}
QSpinBox::down-arrow {{ image: url(:/skins/{downarrow}); width: 11px; height: 11px; }}
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {{ image: url(:/skins/{upmuted}); }}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {{ image: url(:/skins/{downmuted}); }}
QComboBox::drop-down {{ subcontrol-origin: border; subcontrol-position: top right; width: 18px; margin: 1px;
    border: 1px solid {border}; border-radius: {bradius}px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {btop}, stop:1 {bbottom}); }}
QComboBox::drop-down:hover {{ background: {hover}; }}
QComboBox::down-arrow {{ image: url(:/skins/{downarrow}); width: 12px; height: 12px; }}
/* The introduction's panel and its band table in the skin's colours, its headings in the heading colour. */
QDialog#Frmravansanji QFrame#panel {{ background: {panel}; border: 1px solid {border}; border-radius: {radius}px; }}
QDialog#Frmravansanji QFrame#panel QLabel {{ color: {text}; background: transparent; }}
QDialog#Frmravansanji QFrame#panel QLabel#SkinLabel2, QDialog#Frmravansanji QFrame#panel QLabel#SkinLabel3_0 {{
    color: {header}; }}
QDialog#Frmravansanji QFrame#bandTable QLabel {{ border: 1px solid {border}; padding: 2px 8px; }}
"""

ticks = set()
arrows = set()
for name, p in PALETTES.items():
    top, bottom, text, btop, bbottom, btext, hover, header, menu, panel, field, border, radius = p
    fill, tick = tick_colours(p)
    tickfile = "tick-%s.svg" % tick[1:]
    ticks.add(tick)
    arrow, muted = arrow_colours(p)
    arrows.update((arrow, muted))
    focus = focus_colour(p)
    seltext = selection_text(p)
    with open(name, "w", encoding="utf-8") as f:
        f.write(TEMPLATE.format(name=name, top=top, bottom=bottom, text=text, btop=btop, bbottom=bbottom,
                                btext=btext, hover=hover, header=header, menu=menu, panel=panel, field=field,
                                border=border, radius=radius, fradius=min(radius, 6), bradius=min(radius, 3), fill=fill, tickfile=tickfile,
                                focus=focus, seltext=seltext,
                                uparrow="arrow-up-%s.svg" % arrow[1:], downarrow="arrow-down-%s.svg" % arrow[1:],
                                upmuted="arrow-up-%s.svg" % muted[1:], downmuted="arrow-down-%s.svg" % muted[1:]))
for colour in sorted(arrows):
    for direction, path in ARROW_PATHS.items():
        with open("arrow-%s-%s.svg" % (direction, colour[1:]), "w", encoding="utf-8") as f:
            f.write(ARROW.format(path=path, colour=colour))
# The exit confirmation keeps its own teal look, with a white tick on dark teal.
ticks.add("#ffffff")
for tick in sorted(ticks):
    with open("tick-%s.svg" % tick[1:], "w", encoding="utf-8") as f:
        f.write(TICK.format(colour=tick))
