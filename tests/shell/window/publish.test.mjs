// The Create tab in the real window: a folder of real JPEGs chosen in the GTK dialog, a
// publish followed to its share link against the fake service, a failing upload, and Copy.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import {
  chooseSourceFolder,
  clickButton,
  makeJpegs,
  openWindowWithKey,
  screenshot,
  textsOf,
  typeInto,
  waitForText,
} from './create-tab.mjs';
import { FakeService } from './fake-service.mjs';
import { isolated } from './page-user.mjs';
import { eventually, loadedMachineWaitMs } from './webdriver.mjs';

const run = promisify(execFile);
const shots = process.env.VARAZA_SCREENSHOT_DIR;

let service;
let window;
before(async () => {
  service = await FakeService.start();
  window = await openWindowWithKey(service, 'key-1');
});
after(async () => {
  await window?.close();
  await service?.stop();
});

// Each multipart upload carries the photo and its thumbnail.
function partsOf(request) {
  return [...request.text.matchAll(/name="([^"]+)"; filename="([^"]+)"/g)].map(
    (m) => `${m[1]}:${m[2]}`,
  );
}

async function publishFolder(folder, name) {
  await chooseSourceFolder(window.session, folder);
  await waitForText(window.session, '.card p.hint', '3 images detected');
  await typeInto(window.session, 'input[placeholder="Alice & Bob"]', name);
  await clickButton(window.session, 'Publish gallery');
}

test('three photos published: "3/3", a "✓" line each, the share link, and the service saw it all', async () => {
  service.on('POST', '/galleries', { status: 201, json: { id: 'g-1', accessToken: 'tok-1' } });
  service.on('POST', '/galleries/g-1/photos', { status: 201, json: {} });
  const folder = path.join(window.folders.base, 'Wedding');
  const names = await makeJpegs(window.session, folder, 3);

  await publishFolder(folder, 'Alice & Bob');
  await waitForText(window.session, '.log > div', 'Gallery published!');
  assert.deepEqual(await textsOf(window.session, '.progress span'), ['3/3']);
  assert.deepEqual(await textsOf(window.session, '.log > div'), [
    ...names.map((n) => `✓ ${isolated(n)}`),
    'Gallery published!',
  ]);
  const [link] = await textsOf(window.session, '.gallery-result a');
  assert.match(link, /\/g\/tok-1$/);
  if (shots) await screenshot(window.session, path.join(shots, 'publish-finished.png'));

  const [creation] = service.requests('POST', '/galleries');
  assert.equal(creation.headers.authorization, 'Bearer key-1');
  assert.deepEqual(creation.json, {
    allowAudioAnnotations: false,
    allowDrawingAnnotations: false,
    allowTextAnnotations: false,
    clientReference: null,
    date: null,
    name: 'Alice & Bob',
    style: 'aurore',
    subtitle: null,
    targetSelectionCount: null,
  });
  const uploads = service.requests('POST', '/galleries/g-1/photos');
  assert.deepEqual(
    uploads.map(partsOf),
    names.map((n) => [`photos:${n}`, `thumbnails:${n}`]),
  );

  // Copy puts the link on the desktop's clipboard.
  await clickButton(window.session, 'Copy');
  await waitForText(window.session, '.gallery-result button', 'Copied!');
  const clipboard = await run('xclip', ['-selection', 'clipboard', '-o'], {
    timeout: loadedMachineWaitMs,
  });
  assert.equal(clipboard.stdout, link);
});

test('a second upload failing three times: the warning and the error, the bar at 1/3', async () => {
  service.on('POST', '/galleries', { status: 201, json: { id: 'g-2', accessToken: 'tok-2' } });
  service.on(
    'POST',
    '/galleries/g-2/photos',
    { status: 201, json: {} },
    { status: 503, body: 'down' },
  );
  const folder = path.join(window.folders.base, 'Portraits');
  const names = await makeJpegs(window.session, folder, 3);

  await publishFolder(folder, 'Portraits');
  await eventually(
    async () => (await textsOf(window.session, '.card p.error')).length > 0,
    'the error line',
  );
  if (shots) await screenshot(window.session, path.join(shots, 'publish-interrupted.png'));
  const [warning] = await textsOf(window.session, '.warning');
  assert.match(warning, /Publishing was interrupted/);
  assert.match(
    warning,
    /“\u2068Portraits\u2069” was created, but uploading stopped partway through: 1 of 3 photos sent\./,
  );
  const [error] = await textsOf(window.session, '.card p.error');
  assert.match(error, new RegExp(`^Failed to upload \u2068${names[1]}\u2069 \\(`));
  assert.deepEqual(await textsOf(window.session, '.progress span'), ['1/3']);
  assert.deepEqual(await textsOf(window.session, '.log > div'), [
    `✓ ${isolated(names[0])}`,
    `Retrying ${isolated(names[1])} (2/3)…`,
    `Retrying ${isolated(names[1])} (3/3)…`,
  ]);
  assert.equal(service.requests('POST', '/galleries/g-2/photos').length, 4);
});
