// What the page costs on the wire: the bytes `kit85 serve` sends for a first
// visit (the page, and the service worker filling its cache) and for a
// reload of the unchanged page (nothing but revalidations), counted at a
// relay between Chromium and the server. Needs build/kit85 and
// build-web/web (make native web) and tests/browser's npm packages.
//
//   node bench/web_transfer.mjs        (KIT85_BIN=... for another server)
import net from 'node:net';
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const server = await startServer();
const upstream = new URL(server.url);

// A relay that counts what the server sends and notes when it last did.
const traffic = { bytes: 0, connections: 0, last: Date.now() };
const relay = net.createServer((client) => {
  traffic.connections += 1;
  const toServer = net.connect(Number(upstream.port), upstream.hostname);
  client.pipe(toServer);
  toServer.on('data', (chunk) => {
    traffic.bytes += chunk.length;
    traffic.last = Date.now();
    client.write(chunk);
  });
  toServer.on('end', () => client.end());
  const drop = () => {
    client.destroy();
    toServer.destroy();
  };
  client.on('error', drop);
  toServer.on('error', drop);
  client.on('close', drop);
});
await new Promise((done) => relay.listen(0, '127.0.0.1', done));
const url = `http://127.0.0.1:${relay.address().port}/`;

// Resolves once the server has been quiet for a while: the page, the
// worker's install and its revalidations are all done.
async function quiet() {
  const start = Date.now();
  while (Date.now() - traffic.last < 1500 && Date.now() - start < 30000) {
    await new Promise((done) => setTimeout(done, 100));
  }
}

function take() {
  const out = { ...traffic };
  traffic.bytes = 0;
  traffic.connections = 0;
  return out;
}

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 } });
  const page = await context.newPage();
  take();
  await page.goto(url);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await quiet();
  const first = take();
  await page.reload();
  await quiet();
  const reload = take();
  await page.reload();
  await quiet();
  const again = take();
  console.log('page transfer, server to browser (headers and bodies):');
  console.log(`  first visit (page + service worker cache)  ${kb(first.bytes)}`);
  console.log(`  reload of the unchanged page               ${kb(reload.bytes)}`);
  console.log(`  second reload                              ${kb(again.bytes)}`);
  await context.close();
} finally {
  await browser.close();
  relay.close();
  await server.stop();
}
