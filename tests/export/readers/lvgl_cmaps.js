// Reads the character maps of an LVGL font source (range start and length,
// first glyph id, type, listed offsets) and prints them with the code
// points they map, one map a line and then "codes N: ...".
//   node lvgl_cmaps.js FONT.c
'use strict';
const fs = require('fs');
const text = fs.readFileSync(process.argv[2], 'utf8');

const lists = {};
for (const m of text.matchAll(/static const uint16_t (\w+)\[\]\s*=\s*\{([^}]*)\}/g)) {
  lists[m[1]] = m[2].replace(/\/\*.*?\*\//gs, '').split(',').map(s => s.trim()).filter(s => s !== '').map(Number);
}
const maps = [];
for (const m of text.matchAll(/\.range_start\s*=\s*(\d+),\s*\.range_length\s*=\s*(\d+),\s*\.glyph_id_start\s*=\s*(\d+),\s*\.unicode_list\s*=\s*(\w+),\s*\.glyph_id_ofs_list\s*=\s*(\w+),\s*\.list_length\s*=\s*(\d+),\s*\.type\s*=\s*(\w+)/g)) {
  const list = m[4] === 'NULL' ? [] : lists[m[4]];
  if (list === undefined) throw new Error('no list ' + m[4]);
  maps.push({ start: +m[1], length: +m[2], firstId: +m[3], type: m[7], list });
}
if (maps.length === 0) throw new Error('no character maps in ' + process.argv[2]);
const codes = [];
for (const map of maps) {
  console.log(`map ${map.start} ${map.length} ${map.firstId} ${map.type} [${map.list.join(' ')}]`);
  if (map.type.endsWith('FORMAT0_TINY')) for (let i = 0; i < map.length; ++i) codes.push(map.start + i);
  else for (const o of map.list) codes.push(map.start + o);
}
console.log(`codes ${codes.length}: ${codes.join(' ')}`);
