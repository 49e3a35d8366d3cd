// The peers benchmark in Debian's headless Chromium: a page on a loopback server runs every
// contender in one tab, interleaved, as node.mjs does in Node, and sends its table back here.
// The peers are CommonJS files that require nothing; the server hands each to the page as an ES
// module around its own text.
//
// usage: node bench/js/chromium.mjs [PACKAGE_DIR [ROUNDS [COUNT]]]
//   (build/wasm/js, 11 rounds, 10^6 codes by default; CHROMIUM names another browser)
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [packageArg = 'build/wasm/js', rounds = 11, count = 1_000_000] = process.argv.slice(2);
const packageDir = resolve(packageArg);
const benchDir = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const peerNames = ['fast-luhn', 'luhn', 'luhn-js'];

const page = `<!doctype html><meta charset="utf-8"><title>peers benchmark</title>
<script type="module">
import * as pkg from '/package/pruefziffer.js';
import { contenders, digitCodes, report, runRounds } from '/bench/contenders.mjs';
${peerNames.map((name, i) => `import peer${i} from '/peer/${name}';`).join('\n')}
const send = (text) => fetch('/result', { method: 'POST', body: text });
try {
  const peers = { ${peerNames.map((name, i) => `'${name}': peer${i}`).join(', ')} };
  const codes = digitCodes(${Number(count)});
  const list = contenders(pkg, peers, codes);
  const times = runRounds(list, ${Number(rounds)});
  await send(report(list, times, codes.length, navigator.userAgent.match(/Chrom\\S+/)?.[0] ?? 'a browser'));
} catch (error) {
  await send('failed: ' + error.stack);
}
</script>`;

function serve(request, response, finish) {
  const type = { 'Content-Type': 'text/javascript' };
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (path === '/') {
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(page);
  } else if (path === '/result') {
    let body = '';
    request.on('data', (data) => { body += data; }).on('end', () => {
      response.end();
      finish(body);
    });
  } else if (path.startsWith('/package/') || path.startsWith('/bench/')) {
    const [root, file] = path.startsWith('/package/')
      ? [packageDir, path.slice('/package/'.length)] : [benchDir, path.slice('/bench/'.length)];
    if (!/^[\w.]+\.m?js$/.test(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, type).end(readFileSync(join(root, file)));
  } else if (path.startsWith('/peer/') && peerNames.includes(path.slice('/peer/'.length))) {
    const source = readFileSync(require.resolve(path.slice('/peer/'.length)), 'utf8');
    response.writeHead(200, type).end(`const module = { exports: {} };\n` +
      `(function (module, exports) {\n${source}\n})(module, module.exports);\n` +
      'export default module.exports;\n');
  } else {
    response.writeHead(404).end();
  }
}

const profile = mkdtempSync(join(tmpdir(), 'peers-benchmark-'));
let browser;
const result = await new Promise((done, fail) => {
  const server = createServer((request, response) => serve(request, response, (text) => {
    server.close();
    done(text);
  }));
  server.listen(0, '127.0.0.1', () => {
    // In a process group of its own, so that its helper processes end with it.
    browser = spawn(process.env.CHROMIUM ?? 'chromium', ['--headless=new', '--no-sandbox',
      '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
      `http://127.0.0.1:${server.address().port}/`], { stdio: 'ignore', detached: true });
    browser.on('error', fail);
    browser.on('exit', (code) => fail(new Error(`the browser ended (${code}) before the page`)));
  });
});
console.log(result);
browser.removeAllListeners('exit');
const ended = new Promise((done) => browser.on('exit', done));
process.kill(-browser.pid);
await ended;
// A helper process that outlived the group may still be writing into the profile for a moment.
rmSync(profile, { recursive: true, force: true, maxRetries: 50, retryDelay: 200 });
if (result.startsWith('failed')) {
  process.exitCode = 1;
}
