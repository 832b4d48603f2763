// Reads one export in its four encodings with the readers web engines use
// and fails unless all four give the same fields. Prints the metrics a
// renderer draws with (line height, base, each character's advance, each
// kerning pair) as lines that the LÖVE run is compared with.
//   node read_all.js TEXT.fnt XML.fnt BINARY.fnt JSON.json
'use strict';
const fs = require('fs');
const assert = require('assert');
const parseAscii = require('parse-bmfont-ascii');
const parseXml = require('parse-bmfont-xml');
const parseBinary = require('parse-bmfont-binary');

const [textFile, xmlFile, binFile, jsonFile] = process.argv.slice(2);
const xmlText = fs.readFileSync(xmlFile, 'utf8');
const fonts = {
  text: parseAscii(fs.readFileSync(textFile, 'utf8')),
  xml: parseXml(xmlText),
  binary: parseBinary(fs.readFileSync(binFile)),
  json: JSON.parse(fs.readFileSync(jsonFile, 'utf8')),
};

// The readers differ only in how they spell an empty charset; everything
// else must be equal, field by field.
function normal(font) {
  const f = JSON.parse(JSON.stringify(font));
  if (f.info && (f.info.charset === undefined || f.info.charset === 0)) f.info.charset = '';
  f.chars.sort((a, b) => a.id - b.id);
  return f;
}
// parse-bmfont-xml's node build keeps only the first <page> of <pages>;
// the page list is read with xml2js, the parser it is built on.
require('xml2js').parseString(xmlText, (err, doc) => {
  if (err) throw err;
  const pages = [];
  for (const p of doc.font.pages[0].page) pages[parseInt(p.$.id, 10)] = p.$.file;
  assert.deepStrictEqual(fonts.xml.pages, pages.slice(0, 1), 'parse-bmfont-xml read another first page');
  fonts.xml.pages = pages;
});
const base = normal(fonts.text);
assert.ok(base.chars.length > 0, 'no characters read');
for (const name of ['xml', 'binary', 'json']) {
  assert.deepStrictEqual(normal(fonts[name]), base, `${name} differs from text`);
}
const lines = [`lineHeight ${base.common.lineHeight}`, `base ${base.common.base}`];
for (const c of base.chars) lines.push(`advance ${c.id} ${c.xadvance}`);
for (const k of base.kernings || []) lines.push(`kerning ${k.first} ${k.second} ${k.amount}`);
process.stdout.write(lines.join('\n') + '\n');
