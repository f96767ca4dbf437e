"use strict";

// Owns the Java programs the user picked in the app's own file dialog: the only programs the window
// may have a server run, so a page can never name a path to execute.

const { pickPath } = require("../platform/dialogs");
const { checkJavaProgram } = require("./java");

/** Paths the dialog gave in this run of the app. @type {Set<string>} */
const picked = new Set();

async function pickJavaProgram() {
  const file = await pickPath({ title: "Java 프로그램 고르기", properties: ["openFile"], filters: [{ name: "Java", extensions: ["exe"] }] });
  if (!file) return null;
  picked.add(file);
  return file;
}

/**
 * The Java program a server is to run, as the window asks: "" for the one the app picks by
 * the game version, the server's own as it is, or one the user picked in the dialog.
 * @param {import("../servers/settings").Server} s @param {unknown} javaPath
 */
function javaChoice(s, javaPath) {
  if (typeof javaPath !== "string") throw new Error("Java 경로가 올바르지 않습니다.");
  if (javaPath === "" || javaPath === s.javaPath) return javaPath;
  if (!picked.has(javaPath)) throw new Error("Java 프로그램은 '찾아보기'로 골라 주세요.");
  checkJavaProgram(javaPath);
  return javaPath;
}

module.exports = { pickJavaProgram, javaChoice };
