// Commands and events between the page and the native side, in a real window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { buildDir, openWindow, strayGraceMs } from './webdriver.mjs';

const run = promisify(execFile);

let window;
before(async () => {
  window = await openWindow();
});
after(async () => {
  await window?.close();
});

test('the WebDriver session runs on the test host under the name varaza', () => {
  assert.equal(window.session.capabilities.browserName, 'varaza');
});

test('the window shows the page of the application', async () => {
  const { session } = window;
  assert.equal(await session.url(), 'varaza://localhost/index.html');
  assert.equal(await session.call('GET', '/title'), 'Varaza');
  assert.deepEqual(await session.call('GET', '/window/rect'), {
    x: 0,
    y: 0,
    width: 800,
    height: 600,
  });
});

test('list_images answers the photos of a folder, and an AppError for a file', async (t) => {
  const folder = mkdtempSync(path.join(tmpdir(), 'varaza-photos-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  for (const name of ['b.JPG', 'a.png', 'notes.txt']) writeFileSync(path.join(folder, name), 'x');
  mkdirSync(path.join(folder, 'sub.jpg'));

  const listed = await window.session.invoke('list_images', { folder, extensions: ['jpg', 'png'] });
  assert.deepEqual(listed, {
    ok: [
      { path: path.join(folder, 'a.png'), fileName: 'a.png' },
      { path: path.join(folder, 'b.JPG'), fileName: 'b.JPG' },
    ],
  });
  const notFolder = path.join(folder, 'notes.txt');
  assert.deepEqual(
    await window.session.invoke('list_images', { folder: notFolder, extensions: [] }),
    {
      err: { code: 'notADirectory', path: notFolder },
    },
  );
});

test('rejections reach the page as the value the native side gave', async () => {
  const { session } = window;
  const cases = [
    // An AppError is rejected as its object, not as a message.
    [
      'list_images',
      { folder: '/photos/x', extensions: [] },
      { code: 'notADirectory', path: '/photos/x' },
    ],
    ['list_imageS', {}, 'Command list_imageS not found'],
    ['list_images ', {}, 'Command list_images  not found'],
    [
      'list_images',
      { folder: '/photos/x' },
      'invalid args `extensions` for command `list_images`: command list_images missing required key extensions',
    ],
    // A command that drops its call still answers: the page never waits forever, and
    // never sees a success that did not happen.
    ['test_forget_to_answer', {}, 'command ended without an answer'],
  ];
  for (const [name, args, rejection] of cases) {
    assert.deepEqual(await session.invoke(name, args), { err: rejection }, name);
  }
});

test('commands of the application answer in the window exactly as in the harness', async () => {
  const calls = [
    // A task command refusing an argument on its worker thread.
    ['fetch_selections', { serverUrl: 'http://127.0.0.1:9', galleryId: 'g', apiKey: 5 }],
    // A task command failing with an AppError on its worker thread.
    ['list_galleries', { serverUrl: 'http://127.0.0.1:9', apiKey: 'key' }],
    // An immediate command failing on the main thread.
    ['precheck_annotation_conflicts', { sourceFolder: '/nonexistent/photos', selections: [] }],
  ];
  for (const [name, args] of calls) {
    const harness = await run(path.join(buildDir, 'varaza-invoke'), [name, JSON.stringify(args)]);
    const expected = JSON.parse(harness.stdout.trim().split('\n').at(-1));
    assert.deepEqual(await window.session.invoke(name, args), expected, name);
  }
});

test('plugin:app|version answers the configured version', async () => {
  assert.deepEqual(await window.session.invoke('plugin:app|version', {}), { ok: '1.3.0' });
});

test('events emitted on a worker thread arrive in order, before the answer', async () => {
  await window.session.openBlankPage();
  const outcome = await window.session.run(async (graceMs) => {
    const seen = [];
    const other = [];
    const unlisten = await listen('test://ticks', (payload) => seen.push(payload.index));
    await listen('test://other', (payload) => other.push(payload));
    const answer = await invoke('test_emit_from_worker', { event: 'test://ticks', count: 200 });
    const seenAtAnswer = seen.length;
    unlisten();
    await invoke('test_emit_from_worker', { event: 'test://ticks', count: 3 });
    await new Promise((resolve) => setTimeout(resolve, graceMs));
    return { answer, seenAtAnswer, seen, other };
  }, strayGraceMs);
  assert.equal(outcome.answer, 200);
  assert.equal(outcome.seenAtAnswer, 200);
  assert.deepEqual(
    outcome.seen,
    Array.from({ length: 200 }, (_, i) => i),
  );
  assert.deepEqual(outcome.other, []);
});
