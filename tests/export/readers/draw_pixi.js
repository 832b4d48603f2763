// Pixi v8, in Debian's Chromium driven by puppeteer-core, loads BMFont
// descriptors from a folder served on 127.0.0.1 and draws one string with
// each, black over white, at the scales given. For every font it prints
//   FILE fieldType range
// as Pixi read them, and writes FILE_xSCALE.png, the canvas as drawn (the
// string's origin at the canvas' top left). Exit 77 when Chromium cannot
// start (the reason on stdout); 1 on any other failure.
//   node draw_pixi.js CHROMIUM DIR TEXT SCALES FILE.fnt...
//     (SCALES: comma separated, FILE relative to DIR)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [chromium, dir, text, scaleList, ...fonts] = process.argv.slice(2);
const scales = scaleList.split(',').map(Number);
// The browser bundle beside the package's entry point (its exports map hides it).
let pixi = path.dirname(require.resolve('pixi.js'));
while (!fs.existsSync(path.join(pixi, 'package.json'))) pixi = path.dirname(pixi);
pixi = path.join(pixi, 'dist', 'pixi.min.js');

const types = { '.fnt': 'text/plain', '.png': 'image/png', '.js': 'text/javascript', '.html': 'text/html' };
function serve(req, res) {
  const url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
  let file;
  if (url === '/') {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><html><body style="margin:0"><script src="/pixi.min.js"></script></body></html>');
    return;
  }
  if (url === '/pixi.min.js') file = pixi;
  else file = path.join(dir, path.normalize(url).replace(/^(\.\.[/\\])+/, ''));
  fs.readFile(file, (err, bytes) => {
    if (err) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(bytes);
  });
}

// Runs in the page: one application per drawing, sized to the string.
async function draw(fontUrl, string, scale) {
  const font = await PIXI.Assets.load(fontUrl);
  // At the size the font was made for (the style's own default is 26 px).
  const label = new PIXI.BitmapText({ text: string,
    style: { fontFamily: font.fontFamily, fontSize: font.fontMetrics.fontSize, fill: 0x000000 } });
  label.scale.set(scale);
  const width = Math.ceil(label.width + 16 * scale), height = Math.ceil(font.lineHeight * scale + 8 * scale);
  const app = new PIXI.Application();
  await app.init({ width, height, background: 0xffffff, preference: 'webgl', antialias: false, resolution: 1,
    preserveDrawingBuffer: true });
  app.stage.addChild(label);
  app.render();
  const png = app.canvas.toDataURL('image/png');
  const renderer = app.renderer.name || app.renderer.type;
  app.destroy(true, { children: true });
  return { type: font.distanceField.type, range: font.distanceField.range, png, renderer };
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-dev-shm-usage', '--no-first-run', '--no-default-browser-check'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, timeout: 60000 });
  } catch (err) {
    process.stdout.write(`SKIP: Chromium (${chromium}) cannot start: ${String(err.message).split('\n')[0]}\n`);
    server.close();
    process.exit(77);
  }
  try {
    for (const font of fonts) {
      for (const scale of scales) {
        // A fresh page per drawing: Pixi keeps fonts by family name.
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(String(e)));
        await page.goto(`${origin}/`, { waitUntil: 'load' });
        const got = await page.evaluate(draw, `${origin}/${font}`, text, scale).catch((e) => {
          throw new Error(`${font} at ${scale}x: ${e.message} ${errors.join(' ')}`);
        });
        const out = path.join(dir, `${font.replace(/\.[^.]*$/, '')}_x${scale}.png`);
        fs.writeFileSync(out, Buffer.from(got.png.replace(/^data:image\/png;base64,/, ''), 'base64'));
        if (scale === scales[0]) process.stdout.write(`${font} ${got.type} ${got.range}\n`);
        await page.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  process.stderr.write(`${err.stack || err}\n`);
  process.exit(1);
});
