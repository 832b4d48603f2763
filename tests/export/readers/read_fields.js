// Reads the distance field declaration of one export in its text, XML and
// JSON forms as web loaders do and fails unless each says the type and
// range given: parse-bmfont-ascii keeps every tag it does not know, so the
// text form's line is its distanceField; parse-bmfont-xml drops unknown
// elements, so the XML form is read with xml2js (its parser, and what
// Pixi's loader finds: the element right after <common>); load-bmfont,
// which three-bmfont-text's users load fonts with, reads the JSON form.
//   node read_fields.js TYPE RANGE TEXT.fnt XML.fnt JSON.json
'use strict';
const fs = require('fs');
const assert = require('assert');
const parseAscii = require('parse-bmfont-ascii');
const loadBmfont = require('load-bmfont');

const [type, range, textFile, xmlFile, jsonFile] = process.argv.slice(2);
const want = { fieldType: type, distanceRange: parseInt(range, 10) };
assert.deepStrictEqual(parseAscii(fs.readFileSync(textFile, 'utf8')).distanceField, want, 'text form');
require('xml2js').parseString(fs.readFileSync(xmlFile, 'utf8'), { explicitChildren: true, preserveChildrenOrder: true },
  (err, doc) => {
    if (err) throw err;
    const names = doc.font.$$.map((e) => e['#name']);
    assert.strictEqual(names[names.indexOf('common') + 1], 'distanceField', 'XML: distanceField right after common');
    const attrs = doc.font.distanceField[0].$;
    assert.deepStrictEqual({ fieldType: attrs.fieldType, distanceRange: parseInt(attrs.distanceRange, 10) }, want,
      'XML form');
  });
// xml2js calls back at once; load-bmfont reads the file first.
loadBmfont(jsonFile, (err, font) => {
  if (err) throw err;
  assert.deepStrictEqual(font.distanceField, want, 'JSON form');
  process.stdout.write(`${type} ${range} declared alike in text, XML and JSON\n`);
});
