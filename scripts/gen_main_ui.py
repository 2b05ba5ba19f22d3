#!/usr/bin/env python3
"""Writes resources/main.ui, the stored layout of the editor window, from the table below.

With an argument, writes to that file instead (the tests compare it with the stored one)."""
import os
import sys
from xml.sax.saxutils import escape

# name, class, parent, (left, top, width, height), caption, hint, extra properties
G4, G2, G3, G1 = "GroupBox4", "GroupBox2", "GroupBox3", "GroupBox1"
controls = [
    ("GroupBox4", "QGroupBox", None, (8, 8, 249, 177), "Message Text", "", {}),
    ("GroupBox2", "QGroupBox", None, (8, 192, 249, 177), "Type of Message", "", {}),
    ("GroupBox3", "QGroupBox", None, (264, 8, 225, 177), "Display Buttons", "", {}),
    ("GroupBox1", "QGroupBox", None, (264, 192, 225, 177), "Delay until Display", "", {}),
    ("btnOK", "QPushButton", None, (504, 12, 75, 25), "&OK", "Accept options selected", {"iconSize": 16}),
    ("btnCancel", "QPushButton", None, (504, 44, 75, 25), "&Cancel", "Cancel options made and close Mivonel", {"iconSize": 16}),
    ("btnAbout", "QPushButton", None, (504, 76, 75, 25), "&About", "About Mivonel", {"iconSize": 16}),
    ("btnPreview", "QPushButton", None, (504, 148, 75, 25), "&Preview", "Preview Message Dialog", {"iconSize": 20}),
    ("btnLoad", "QPushButton", None, (504, 201, 75, 25), "Loa&d...", "Load config file", {"iconSize": 14}),
    ("btnSave", "QPushButton", None, (504, 231, 75, 25), "&Save...", "Save config file for command line use", {"iconSize": 20}),
    # Message Text
    ("chkMessage", "QCheckBox", G4, (16, 21, 89, 17), "&Message Text:", "Display a text message", {"checked": True}),
    ("Label1", "QLabel", G4, (107, 23, 88, 13), "( Enter = new line )", "", {}),
    ("Memo1", "platform::Memo", G4, (16, 48, 225, 121), None, "", {}),
    # Type of Message
    ("rbtnError", "QRadioButton", G2, (16, 24, 89, 17), "Error Message", "Display Message as an Error", {"checked": True}),
    ("rbtnWarning", "QRadioButton", G2, (16, 64, 105, 17), "Warning Message", "Display Message as a Warning", {}),
    ("rbtnInformational", "QRadioButton", G2, (16, 104, 129, 17), "Informational Message", "Display Message as Information", {}),
    ("rbtnConfirmation", "QRadioButton", G2, (16, 144, 129, 17), "Confirmation Message", "Display Message as Question", {}),
    ("Image1", "QLabel", G2, (186, 15, 32, 32), None, "Error Message image", {"image": True}),
    ("Image4", "QLabel", G2, (186, 55, 32, 32), None, "Warning Message image", {"image": True}),
    ("Image2", "QLabel", G2, (186, 95, 32, 32), None, "Informational Message image", {"image": True}),
    ("Image3", "QLabel", G2, (186, 135, 32, 32), None, "Confirmation Message image", {"image": True}),
    # Display Buttons
    ("rbtnNoButtons", "QRadioButton", G3, (16, 24, 81, 17), "Hide Buttons", "Don't show any buttons on message", {}),
    ("rbtnDisplayButtons", "QRadioButton", G3, (16, 48, 97, 17), "Display Buttons:", "Buttons to display on message", {"checked": True}),
    ("chkYes", "QCheckBox", G3, (40, 72, 41, 17), "&Yes", "Display button with caption of Yes", {}),
    ("chkNo", "QCheckBox", G3, (96, 72, 41, 17), "&No", "Display button with caption of No", {}),
    ("chkOK", "QCheckBox", G3, (144, 72, 41, 17), "O&K", "Display button with caption of OK", {}),
    ("chkCancel", "QCheckBox", G3, (40, 96, 57, 17), "Ca&ncel", "Display button with caption of Cancel", {}),
    ("chkHelp", "QCheckBox", G3, (96, 96, 41, 17), "&Help", "Display button with caption of Help", {}),
    ("chkAll", "QCheckBox", G3, (144, 96, 41, 17), "A&ll", "Display button with caption of All", {}),
    ("chkAbort", "QCheckBox", G3, (96, 120, 49, 17), "Abor&t", "Display button with caption of Abort", {}),
    ("chkRetry", "QCheckBox", G3, (40, 120, 49, 17), "&Retry", "Display button with caption of Retry", {}),
    ("chkIgnore", "QCheckBox", G3, (144, 120, 49, 17), "&Ignore", "Display button with caption of Ignore", {}),
    ("rbtnShowAll", "QRadioButton", G3, (16, 152, 113, 17), "Show ALL Buttons", "Show ALL Possible buttons", {}),
    # Delay until Display
    ("rbtnMinutes", "QRadioButton", G1, (16, 24, 145, 17), "# of Minutes until display:", "Specify when (in minutes) to display message", {"checked": True}),
    ("txtMinutes", "platform::Edit", G1, (104, 40, 21, 21), None, "", {"text": "0", "maxLength": 2}),
    ("lblminutes", "platform::AutoSizeLabel", G1, (128, 44, 36, 13), "minutes", "", {}),
    ("TrackBar1", "platform::TrackBar", G1, (27, 64, 190, 33), None, "0 minutes", {}),
    ("txtTime", "platform::TimePicker", G1, (48, 140, 89, 21), None, "Show message at specified time", {"enabled": False}),
    ("rbtnTime", "QRadioButton", G1, (16, 120, 121, 17), "Display Message at:", "Show message at specified time", {}),
]

tab_order = ["chkMessage", "Memo1", "rbtnError", "rbtnWarning", "rbtnInformational", "rbtnConfirmation",
             "rbtnNoButtons", "rbtnDisplayButtons", "chkYes", "chkNo", "chkOK", "chkCancel", "chkHelp",
             "chkAll", "chkAbort", "chkRetry", "chkIgnore", "rbtnShowAll",
             "rbtnMinutes", "txtMinutes", "TrackBar1", "txtTime", "rbtnTime",
             "btnOK", "btnCancel", "btnAbout", "btnPreview", "btnLoad", "btnSave"]

menu = [
    ("File1", "&File", [("LoadConfigFile1", "&Load Config File...", "F3"),
                        ("SaveConfigFile1", "&Save Config File...", "F2"),
                        None,
                        ("eXit1", "E&xit", "Alt+F4")]),
    ("About1", "&About", [("AboutMivonel1", "&About Mivonel...", "F1")]),
]


def prop(name, inner):
    return f'<property name="{name}">{inner}</property>'


def string(s):
    return f"<string>{escape(s)}</string>"


def widget_xml(c, children, indent):
    name, cls, parent, (x, y, w, h), caption, hint, extra = c
    pad = " " * indent
    out = [f'{pad}<widget class="{cls}" name="{name}">']
    out.append(f'{pad} {prop("geometry", f"<rect><x>{x}</x><y>{y}</y><width>{w}</width><height>{h}</height></rect>")}')
    if caption is not None:
        key = "title" if cls == "QGroupBox" else "text"
        out.append(f"{pad} {prop(key, string(caption))}")
    if hint:
        out.append(f"{pad} {prop('toolTip', string(hint))}")
    if "checked" in extra:
        out.append(f"{pad} {prop('checked', '<bool>true</bool>')}")
    if "text" in extra:
        out.append(f"{pad} {prop('text', string(extra['text']))}")
    if "maxLength" in extra:
        out.append(f"{pad} {prop('maxLength', '<number>%d</number>' % extra['maxLength'])}")
    if extra.get("enabled") is False:
        out.append(f"{pad} {prop('enabled', '<bool>false</bool>')}")
    # The pictures themselves are set by the window's code (TfrmMain's constructor); the layout
    # keeps the size they show at.
    if "iconSize" in extra:
        size = extra["iconSize"]
        out.append(f"{pad} {prop('iconSize', f'<size><width>{size}</width><height>{size}</height></size>')}")
    if cls == "QPushButton":
        out.append(f"{pad} {prop('autoDefault', '<bool>false</bool>')}")
    if cls in ("QLabel", "platform::AutoSizeLabel") and not extra.get("image"):
        out.append(f"{pad} {prop('textFormat', '<enum>Qt::PlainText</enum>')}")
    for child in children.get(name, []):
        out.extend(widget_xml(child, children, indent + 2))
    out.append(f"{pad}</widget>")
    return out


children = {}
for c in controls:
    children.setdefault(c[2], []).append(c)

lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', ' <class>TfrmMain</class>',
         ' <widget class="platform::Form" name="TfrmMain">',
         '  ' + prop("windowTitle", string("Mivonel")),
         '  <widget class="QWidget" name="centralwidget">']
for c in children[None]:
    lines.extend(widget_xml(c, children, 3))
lines.append('  </widget>')
lines.append('  <widget class="QMenuBar" name="MainMenu1">')
for mname, mcaption, items in menu:
    lines.append(f'   <widget class="QMenu" name="{mname}">')
    lines.append('    ' + prop("title", string(mcaption)))
    for item in items:
        lines.append('    <addaction name="separator"/>' if item is None else f'    <addaction name="{item[0]}"/>')
    lines.append('   </widget>')
for mname, _, _ in menu:
    lines.append(f'   <addaction name="{mname}"/>')
lines.append('  </widget>')
for _, _, items in menu:
    for item in items:
        if item is None:
            continue
        aname, acaption, shortcut = item
        lines.append(f'  <action name="{aname}">')
        lines.append('   ' + prop("text", string(acaption)))
        lines.append('   ' + prop("shortcut", string(shortcut)))
        lines.append('  </action>')
lines.append(' </widget>')
lines.append(' <customwidgets>')
for cls, base, header in [("platform::Form", "QMainWindow", "controls.h"),
                          ("platform::Memo", "QPlainTextEdit", "memo.h"),
                          ("platform::Edit", "QLineEdit", "controls.h"),
                          ("platform::TrackBar", "QSlider", "controls.h"),
                          ("platform::TimePicker", "QTimeEdit", "controls.h"),
                          ("platform::AutoSizeLabel", "QLabel", "controls.h")]:
    lines.append(f'  <customwidget><class>{cls}</class><extends>{base}</extends>'
                 f'<header>platform/widgets/{header}</header>' + ('<container>1</container>' if cls == "platform::Form" else '') + '</customwidget>')
lines.append(' </customwidgets>')
lines.append(' <tabstops>')
for t in tab_order:
    lines.append(f'  <tabstop>{t}</tabstop>')
lines.append(' </tabstops>')
lines.append(' <connections/>')
lines.append('</ui>')

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "main.ui")
with open(target, "w") as f:
    f.write("\n".join(lines) + "\n")
