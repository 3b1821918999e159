#!/usr/bin/env python3
"""Writes the built-in skin files (Qt style sheets) from their palettes.

Run from this folder after changing a palette; the .skn files and the pictures they name are committed.

A skin is drawn the way current desktop programs draw: flat surfaces, one corner radius, one spacing scale
(4 px steps), neutral buttons in the theme's own hue and the theme's strong colour kept for headings,
selection and what is pressed or ticked. Every pair of colours that carries text is checked here and moved
until it reads: text 4.5:1 on its ground in every state (disabled 3:1), field borders 3:1 on every ground
they stand on. The window tests measure the same on the rendered pixels."""

# name: the theme's character in a few colours.
#   window   the window's ground            surface  panels and group boxes
#   field    text boxes and tables          text     body text
#   accent   headings, selection, ticks     button   a button's face
#   menu     the menu column                border   fields' and buttons' frames
#   radius   the one corner radius          dark     whether the ground is dark
PALETTES = {
    "chizh.skn": dict(window="#f3e9da", surface="#fbf5ec", field="#ffffff", text="#33241a", accent="#7a4a22",
                      button="#ead8bf", menu="#eadcc8", border="#8c6a4a", radius=6),
    "Green.skn": dict(window="#e8f2e5", surface="#f5faf3", field="#ffffff", text="#163316", accent="#2c6a28",
                      button="#cfe6c9", menu="#d9ecd4", border="#5f8f5a", radius=6),
    "galaxy.skn": dict(window="#1c1842", surface="#262057", field="#15112f", text="#ece8ff", accent="#f2d36b",
                       button="#3b3280", menu="#221c4f", border="#8f80e0", radius=8, dark=True),
    "_temp.skn": dict(window="#e2f2f2", surface="#f2fafa", field="#ffffff", text="#0c3333", accent="#0b5c5c",
                      button="#c3e4e4", menu="#d2eaea", border="#4f8c8c", radius=4),
    "B-Studio.skn": dict(window="#262626", surface="#303030", field="#1c1c1c", text="#f0f0f0", accent="#ffa64d",
                         button="#454545", menu="#2c2c2c", border="#9a9a9a", radius=4, dark=True),
    "Mac.skn": dict(window="#ececec", surface="#f7f7f7", field="#ffffff", text="#1d1d1f", accent="#0b57b8",
                    button="#ffffff", menu="#e4e4e6", border="#8a8a90", radius=8),
    "O-Universe.skn": dict(window="#0c1f47", surface="#13295a", field="#0a1936", text="#f4eed8", accent="#e8c547",
                           button="#223c78", menu="#0f2450", border="#b39a46", radius=6, dark=True),
    "metallic.skn": dict(window="#dde1e6", surface="#eceff2", field="#fafbfc", text="#1b2128", accent="#34414e",
                         button="#cdd3da", menu="#d3d8de", border="#6e7883", radius=4),
    "Paper.skn": dict(window="#f8f2e3", surface="#fffcf4", field="#ffffff", text="#1f2a44", accent="#8a2f1d",
                      button="#f1e7cf", menu="#f2ead6", border="#8c7b55", radius=3),
    "winaqua.skn": dict(window="#e2f1fc", surface="#f2f9ff", field="#ffffff", text="#08304f", accent="#0a5a96",
                        button="#c9e5fa", menu="#d4ebfb", border="#4f8fc0", radius=10),
    "office2007.skn": dict(window="#dde8f5", surface="#eef4fb", field="#ffffff", text="#15294b", accent="#15428b",
                           button="#fbe3a3", menu="#d2e1f3", border="#6b8fc4", radius=4),
    # the update window's own for theme 7
    "Comander.skn": dict(window="#050805", surface="#0b140b", field="#000000", text="#b6f5b6", accent="#7dff7d",
                         button="#173217", menu="#081208", border="#3fa03f", radius=2, dark=True),
}


def rgb(colour):
    return [int(colour[i:i + 2], 16) for i in (1, 3, 5)]


def luminance(colour):
    """Relative luminance of a #rrggbb colour, as the contrast ratio of WCAG defines it."""
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb(colour)
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def mix(a, b, share):
    """The colour share of the way from a to b."""
    ca, cb = rgb(a), rgb(b)
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * share) for x, y in zip(ca, cb))


def readable(fg, grounds, ratio):
    """fg, moved toward black or white (whichever parts it further from the grounds) just far enough to stand
    ratio:1 from every ground. A margin of 0.25 keeps it there after anti-aliasing and rounding."""
    want = ratio + 0.25
    ends = sorted(("#000000", "#ffffff"), key=lambda e: -min(contrast(e, g) for g in grounds))
    for end in ends:
        for step in range(0, 101):
            c = mix(fg, end, step / 100)
            if min(contrast(c, g) for g in grounds) >= want:
                return c
    return ends[0]


def ground_for(bg, fg, ratio):
    """bg, moved away from fg just far enough for fg to read on it."""
    want = ratio + 0.25
    end = "#000000" if luminance(fg) > luminance(bg) else "#ffffff"
    for step in range(0, 101):
        c = mix(bg, end, step / 100)
        if contrast(c, fg) >= want:
            return c
    return end


def derive(p):
    """Every colour a skin draws with, from its character."""
    c = dict(p)
    c.setdefault("dark", False)
    grounds = (c["window"], c["surface"])
    c["text"] = readable(c["text"], grounds + (c["field"], c["menu"], c["button"]), 4.5)
    c["heading"] = readable(c["accent"], grounds + (c["menu"],), 4.5)
    c["border"] = readable(c["border"], grounds + (c["field"],), 3.0)
    # a button: its face, a hover that moves toward the accent, pressed further; the text reads on all three
    toward = c["accent"]
    c["btext"] = c["text"]
    c["hover"] = ground_for(mix(c["button"], toward, 0.18), c["btext"], 4.5)
    c["pressed"] = ground_for(mix(c["button"], toward, 0.34), c["btext"], 4.5)
    # disabled: the face fades into the surface, the text stays 3:1 but plainly quieter
    c["dbutton"] = mix(c["button"], c["surface"], 0.6)
    c["dtext"] = readable(mix(c["btext"], c["dbutton"], 0.55), (c["dbutton"], c["field"], c["surface"], c["menu"]), 3.0)
    # table headers: a quiet band of the accent's hue, the text bold in the text colour
    c["hsection"] = ground_for(mix(c["surface"], c["accent"], 0.16), c["text"], 4.5)
    c["grid"] = mix(c["border"], c["field"], 0.45)
    # selection: the accent itself with the text that reads on it
    c["selection"] = c["accent"] if not c["dark"] else mix(c["accent"], c["field"], 0.15)
    c["seltext"] = readable(c["field"], (c["selection"],), 4.5)
    # ticked boxes and progress: filled with the accent, the tick in the field colour
    c["fill"] = readable(c["accent"], grounds + (c["field"],), 3.0)
    c["tick"] = readable(c["field"], (c["fill"],), 4.5)
    # the menu column's items: flat on the column, tinted under the mouse, the accent when pressed
    c["mhover"] = ground_for(mix(c["menu"], c["accent"], 0.14), c["text"], 4.5)
    c["mpressed"] = c["heading"]
    c["mptext"] = readable(c["menu"], (c["mpressed"],), 4.5)
    # scroll bars
    c["handle"] = mix(c["border"], c["surface"], 0.35)
    c["track"] = mix(c["surface"], c["window"], 0.5)
    # arrows on button faces
    c["arrow"] = readable(c["btext"], (c["button"], c["hover"]), 4.5)
    c["muted"] = mix(c["arrow"], c["button"], 0.55)
    c["focus"] = focus_colour(c)
    c["fradius"] = min(c["radius"], 6)
    return c


def focus_colour(c):
    """Keyboard focus is a frame in a colour that stands out plainly (3:1) from the panel, the window and a
    button's face, and plainly (2.2:1) from the frame it replaces: the heading colour where it does, else
    the text colour, else black or white."""
    grounds = (c["surface"], c["window"], c["button"], c["menu"], c["field"])
    def fits(x):
        return min(contrast(x, g) for g in grounds) >= 3.0 and contrast(x, c["border"]) >= 2.2
    for cand in (c["heading"], c["text"], "#000000", "#ffffff"):
        if fits(cand):
            return cand
    return max(("#000000", "#ffffff"), key=lambda x: min(contrast(x, g) for g in grounds))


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

TEMPLATE = """/* Darvel skin {name}: a Qt style sheet applied to a whole window. Written by make-skins.py. */
/* swatch: {window} {button} {heading} */
QWidget {{ color: {text}; }}
QWidget[themed="true"], QDialog, QMainWindow {{ background: {window}; }}
QLabel {{ background: transparent; color: {text}; }}
QLabel#SkinLabel1 {{ color: {heading}; font-weight: bold; }}
QLabel#SkinLabel9 {{ color: {heading}; }}
QLabel#SkinLabel2 {{ background: {surface}; color: {text}; border-top: 1px solid {border}; padding: 4px 8px; }}
QFrame#Frame7 {{ background: {menu}; border: 1px solid {grid}; border-radius: {radius}px; }}
QFrame[panel="true"], QGroupBox {{
    background: {surface}; border: 1px solid {border}; border-radius: {radius}px; color: {text};
}}
/* A panel's cover: the panel's own surface under it, reaching over the controls it would otherwise slice. */
QFrame[panelCover="true"] {{ background: {surface}; border: 1px solid {border}; border-radius: {radius}px; }}
QFrame[panel="true"][covered="true"] {{ border-color: transparent; }}
QGroupBox {{ margin-top: 16px; padding-top: 8px; font-weight: bold; }}
/* Qt mirrors a style sheet's left and right in a right-to-left window: "left" is the right edge. */
/* The title sits on the frame's top line, on the panel's colour, so the box's own background never hides
   the lower half of its letters. */
QGroupBox::title {{ subcontrol-origin: margin; subcontrol-position: top left; padding: 0 8px; color: {heading};
    background: {surface}; }}
QPushButton {{ background: {button}; color: {btext}; border: 1px solid {border}; border-radius: {radius}px;
    padding: 4px 12px; }}
QPushButton:hover {{ background: {hover}; }}
QPushButton:pressed, QPushButton:checked {{ background: {pressed}; }}
QPushButton:disabled {{ color: {dtext}; background: {dbutton}; border-color: {dtext}; }}
/* The menu column: flat items on the column, tinted under the mouse, the heading colour while pressed. */
QFrame#Frame7 QPushButton {{ background: transparent; border: 1px solid transparent; }}
QFrame#Frame7 QPushButton:hover {{ background: {mhover}; border-color: {grid}; }}
QFrame#Frame7 QPushButton:pressed {{ background: {mpressed}; color: {mptext}; }}
QFrame#Frame7 QPushButton:disabled {{ color: {dtext}; background: transparent; }}
/* Keyboard focus: a plain frame in a colour that stands out from the panel, on every control that takes it. */
QPushButton:focus, QFrame#Frame7 QPushButton:focus {{ border: 2px solid {focus}; }}
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox {{
    background: {field}; color: {text}; border: 1px solid {border}; border-radius: {fradius}px; padding: 2px 6px;
    selection-background-color: {selection}; selection-color: {seltext};
}}
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled {{ color: {dtext}; }}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus {{ border: 2px solid {focus}; }}
QComboBox {{ combobox-popup: 0; }}
QComboBox QAbstractItemView {{ background: {field}; color: {text}; selection-background-color: {selection};
    selection-color: {seltext}; }}
QCheckBox, QRadioButton {{ background: transparent; color: {text}; padding: 1px 4px; border: 2px solid transparent;
    border-radius: 4px; }}
QCheckBox:disabled, QRadioButton:disabled {{ color: {dtext}; }}
QCheckBox::indicator, QRadioButton::indicator {{ width: 14px; height: 14px; border: 2px solid {border}; background: {field}; }}
QCheckBox::indicator {{ border-radius: 4px; }}
QRadioButton::indicator {{ border-radius: 9px; }}
QCheckBox::indicator:checked {{ background: {fill}; border-color: {fill}; image: url(:/skins/{tickfile}); }}
QRadioButton::indicator:checked {{ border-color: {fill}; background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 {fill}, stop:0.5 {fill}, stop:0.6 {field}); }}
QCheckBox::indicator:unchecked:hover, QRadioButton::indicator:hover {{ border-color: {fill}; }}
QCheckBox:focus, QRadioButton:focus {{ border: 2px solid {focus}; }}
QTableView {{ background: {field}; color: {text}; gridline-color: {grid}; alternate-background-color: {surface};
    selection-background-color: {selection}; selection-color: {seltext}; }}
/* The frame keeps its width with the focus (a thin line and a pixel of padding, or the thicker focus line), so
   a table's headers never shift over its bottom edge when the focus comes or goes. */
QTableView, QTreeView, QListView {{ border: 1px solid {border}; padding: 1px; }}
QTableView:focus, QTreeView:focus, QListView:focus {{ border: 2px solid {focus}; padding: 0px; }}
QTableView#GridRavand {{ border: 1px solid {border}; }}
QTableView#GridRavand::item {{ padding: 2px 10px; }}
QHeaderView::section {{ background: {hsection}; color: {text}; border: none; border-left: 1px solid {grid};
    border-bottom: 1px solid {border}; padding: 4px 6px; font-weight: bold; }}
/* Beyond the last row or column a header shows the field's colour, not the platform's light grey. */
QHeaderView {{ background: {field}; }}
QTableCornerButton::section {{ background: {hsection}; border: none; border-bottom: 1px solid {border}; }}
/* Qt's own dialogs (the print dialog's pages, the file dialog's tool buttons) in the skin's colours, so no
   light text stands on the platform's light tabs and buttons. */
QTabWidget::pane {{ background: {surface}; border: 1px solid {border}; border-radius: {fradius}px; }}
QTabBar::tab {{ background: {button}; color: {btext}; border: 1px solid {border}; padding: 4px 12px; }}
QTabBar::tab:selected {{ background: {surface}; color: {text}; font-weight: bold; }}
QTabBar::tab:hover {{ background: {hover}; color: {btext}; }}
QToolButton {{ background: {button}; color: {btext}; border: 1px solid {border}; border-radius: {fradius}px;
    padding: 2px 4px; }}
QToolButton:hover, QToolButton:checked {{ background: {hover}; }}
QToolButton:pressed {{ background: {pressed}; }}
QToolButton:focus {{ border: 2px solid {focus}; }}
QProgressBar {{ background: {field}; border: 1px solid {border}; border-radius: {fradius}px; text-align: center; color: {text}; }}
QProgressBar::chunk {{ background: {fill}; border-radius: {fradius}px; }}
/* A whole scroll bar of the skin: a track between two arrow buttons, and a handle that still reads as a
   handle when it fills a short track (nothing to scroll). */
QScrollBar:vertical {{ background: {track}; width: 14px; margin: 12px 0 12px 0; border: none; }}
QScrollBar::handle:vertical {{ background: {handle}; border: 1px solid {border}; border-radius: 4px; min-height: 12px;
    margin: 1px 2px; }}
QScrollBar::handle:vertical:hover {{ background: {border}; }}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {{ height: 12px; subcontrol-origin: margin;
    background: {track}; border: none; }}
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
    border: 1px solid {border}; border-radius: {bradius}px; background: {button}; }}
QSpinBox::up-button {{ subcontrol-position: top right; }}
QSpinBox::down-button {{ subcontrol-position: bottom right; }}
QSpinBox::up-button:hover, QSpinBox::down-button:hover {{ background: {hover}; }}
QSpinBox::up-arrow {{ image: url(:/skins/{uparrow}); width: 11px; height: 11px; }}
QSpinBox::down-arrow {{ image: url(:/skins/{downarrow}); width: 11px; height: 11px; }}
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off {{ image: url(:/skins/{upmuted}); }}
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off {{ image: url(:/skins/{downmuted}); }}
QComboBox::drop-down {{ subcontrol-origin: border; subcontrol-position: top right; width: 18px; margin: 1px;
    border: 1px solid {border}; border-radius: {bradius}px; background: {button}; }}
QComboBox::drop-down:hover {{ background: {hover}; }}
QComboBox::down-arrow {{ image: url(:/skins/{downarrow}); width: 12px; height: 12px; }}
/* The introduction's panel and its band table in the skin's colours, its headings in the heading colour. */
QDialog#Frmravansanji QFrame#panel {{ background: {surface}; border: 1px solid {border}; border-radius: {radius}px; }}
QDialog#Frmravansanji QFrame#panel QLabel {{ color: {text}; background: transparent; }}
QDialog#Frmravansanji QFrame#panel QLabel#SkinLabel2, QDialog#Frmravansanji QFrame#panel QLabel#SkinLabel3_0 {{
    color: {heading}; }}
QDialog#Frmravansanji QFrame#bandTable QLabel {{ border: 1px solid {grid}; padding: 2px 8px; }}
"""


if __name__ == "__main__":
    ticks = set()
    arrows = set()
    for name, p in PALETTES.items():
        c = derive(p)
        ticks.add(c["tick"])
        arrows.update((c["arrow"], c["muted"]))
        with open(name, "w", encoding="utf-8") as f:
            f.write(TEMPLATE.format(name=name, tickfile="tick-%s.svg" % c["tick"][1:], bradius=min(c["radius"], 3),
                                    uparrow="arrow-up-%s.svg" % c["arrow"][1:],
                                    downarrow="arrow-down-%s.svg" % c["arrow"][1:],
                                    upmuted="arrow-up-%s.svg" % c["muted"][1:],
                                    downmuted="arrow-down-%s.svg" % c["muted"][1:], **c))
    for colour in sorted(arrows):
        for direction, path in ARROW_PATHS.items():
            with open("arrow-%s-%s.svg" % (direction, colour[1:]), "w", encoding="utf-8") as f:
                f.write(ARROW.format(path=path, colour=colour))
    # The exit confirmation's own tick, white on its dark ground.
    ticks.add("#ffffff")
    for tick in sorted(ticks):
        with open("tick-%s.svg" % tick[1:], "w", encoding="utf-8") as f:
            f.write(TICK.format(colour=tick))
