// Reads the info tag of one export in its four encodings with the readers
// web engines use, fails unless all four agree, and prints
// "FACE|BOLD|ITALIC".
//   node read_style.js TEXT.fnt XML.fnt BINARY.fnt JSON.json
'use strict';
const fs = require('fs');
const assert = require('assert');
const parseAscii = require('parse-bmfont-ascii');
const parseXml = require('parse-bmfont-xml');
const parseBinary = require('parse-bmfont-binary');

const [textFile, xmlFile, binFile, jsonFile] = process.argv.slice(2);
const infos = [
  parseAscii(fs.readFileSync(textFile, 'utf8')).info,
  parseXml(fs.readFileSync(xmlFile, 'utf8')).info,
  parseBinary(fs.readFileSync(binFile)).info,
  JSON.parse(fs.readFileSync(jsonFile, 'utf8')).info,
];
const style = (i) => `${i.face}|${Number(i.bold)}|${Number(i.italic)}`;
for (const i of infos.slice(1)) assert.strictEqual(style(i), style(infos[0]), 'the readers disagree on the style');
process.stdout.write(style(infos[0]) + '\n');
