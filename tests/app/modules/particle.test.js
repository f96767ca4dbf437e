"use strict";

// The particle after a word is picked by how its end is read aloud.

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

const { withParticle } = require(path.join(__dirname, "..", "..", "..", "src", "payload", "app", "shared", "particle.js"));

test("the particle follows the reading of the last syllable, digit or letter", () => {
  const cases = [
    // Digits by their reading: 일 칠 팔 end in ㄹ, 이 사 오 구 in a vowel, 영 삼 육 in another consonant.
    ["Java 21", "이/가", "Java 21이"],
    ["Java 17", "을/를", "Java 17을"],
    ["Java 8", "이/가", "Java 8이"],
    ["Java 25", "이/가", "Java 25가"],
    ["Java 25", "을/를", "Java 25를"],
    ["Java 11", "은/는", "Java 11은"],
    ["Java 3", "이/가", "Java 3이"],
    ["Java 6", "이/가", "Java 6이"],
    ["Java 9", "은/는", "Java 9는"],
    // ㄹ takes 로 like a vowel; other consonants take 으로.
    ["Java 21", "으로/로", "Java 21로"],
    ["Java 8", "으로/로", "Java 8로"],
    ["포트 25563", "으로/로", "포트 25563으로"],
    ["포트 25565", "으로/로", "포트 25565로"],
    // A round number ends in its unit: 십, 백, 천, 만.
    ["포트 10", "이/가", "포트 10이"],
    ["100", "을/를", "100을"],
    ["20000", "으로/로", "20000으로"],
    ["0", "이/가", "0이"],
    // Hangul by its final consonant.
    ["서버", "이/가", "서버가"],
    ["월드", "을/를", "월드를"],
    ["백업", "은/는", "백업은"],
    ["파일", "으로/로", "파일로"],
    ["폴더", "과/와", "폴더와"],
    ["방법", "과/와", "방법과"],
    // Loanwords in Latin letters, and closing punctuation passed over.
    ["Paper", "이/가", "Paper가"],
    ["Vanilla", "을/를", "Vanilla를"],
    ["Steam", "이/가", "Steam이"],
    ["Java 21(LTS)", "이/가", "Java 21(LTS)가"],
    ["'우리 서버'", "을/를", "'우리 서버'를"],
    ["'야생 월드'", "으로/로", "'야생 월드'로"],
  ];
  for (const [word, pair, expected] of cases) assert.equal(withParticle(word, /** @type {any} */ (pair)), expected, `${word} + ${pair}`);
});
