"use strict";

// Owns the right-click menu of the page's text: cut, copy, paste and select all, as any Windows text field has.

const { Menu } = require("electron");

/** @param {Electron.WebContents} contents */
function offerEditMenu(contents) {
  contents.on("context-menu", (_event, params) => {
    const flags = params.editFlags;
    /** @type {Electron.MenuItemConstructorOptions[]} */
    let items;
    if (params.isEditable) {
      items = [
        { role: "cut", label: "잘라내기", enabled: flags.canCut },
        { role: "copy", label: "복사", enabled: flags.canCopy },
        { role: "paste", label: "붙여넣기", enabled: flags.canPaste },
        { type: "separator" },
        { role: "selectAll", label: "모두 선택", enabled: flags.canSelectAll },
      ];
    } else if (params.selectionText.trim()) {
      // Text the page shows, the console or an address, is copied the same way.
      items = [{ role: "copy", label: "복사", enabled: flags.canCopy }];
    } else return;
    Menu.buildFromTemplate(items).popup();
  });
}

module.exports = { offerEditMenu };
