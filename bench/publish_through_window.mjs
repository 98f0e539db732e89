// A publish of 200 photos to the fake service, timed through the real window (from the press
// on Publish to "Gallery published!") and through build/varaza-invoke with the same
// arguments, and how long a tab click made during the run takes to be drawn.
// Run from the project's root:
//   bash scripts/with-private-display.sh node bench/publish_through_window.mjs [--photos N] [--runs N]
import { spawn } from 'node:child_process';
import path from 'node:path';
import { parseArgs } from 'node:util';

import {
  clickButton,
  chooseSourceFolder,
  makeJpegs,
  openWindowWithKey,
  typeInto,
  waitForText,
} from '../tests/shell/window/create-tab.mjs';
import { FakeService } from '../tests/shell/window/fake-service.mjs';
import { buildDir, eventually, sleep } from '../tests/shell/window/webdriver.mjs';

const { values: options } = parseArgs({
  options: { photos: { type: 'string', default: '200' }, runs: { type: 'string', default: '2' } },
});
const photoCount = Number(options.photos);
const runs = Number(options.runs);

const service = await FakeService.start();
let gallery = 0;
service.on('POST', '/galleries', () => {
  gallery += 1;
  return { status: 201, json: { id: `g${gallery}`, accessToken: `t${gallery}` } };
});
const uploaded = () => ({ status: 201, json: {} });
for (let g = 1; g <= 2 * runs + 2; g++) service.on('POST', `/galleries/g${g}/photos`, uploaded);

const window = await openWindowWithKey(service, 'bench-key');
const folder = path.join(window.folders.base, 'photos');
const { session } = window;

try {
  console.log(`making ${photoCount} JPEGs of 3000 x 2000…`);
  await makeJpegs(session, folder, photoCount, { width: 3000, height: 2000 });
  await chooseSourceFolder(session, folder);
  await waitForText(session, '.card p.hint', `${photoCount} images detected`, 30000);
  await typeInto(session, 'input[placeholder="Alice & Bob"]', 'Bench');
  const args = await session.run(() => ({
    preset: JSON.parse(localStorage.getItem('varaza:publish-settings')),
  }));

  const invokeArgs = {
    serverUrl: service.url,
    publicBaseUrl: 'https://gallery.example',
    name: 'Bench',
    subtitle: null,
    date: null,
    clientReference: null,
    targetSelectionCount: null,
    style: 'aurore',
    allowTextAnnotations: false,
    allowAudioAnnotations: false,
    allowDrawingAnnotations: false,
    sourceFolder: folder,
    extensions: ['jpg', 'jpeg', 'png', 'webp', 'tiff', 'tif'],
    preset: {
      content: { kind: 'text', text: args.preset.text },
      position: args.preset.position,
      opacity: args.preset.opacity / 100,
      scale: args.preset.scale / 100,
      margin: args.preset.margin / 100,
      maxDimension: args.preset.maxDimension,
    },
    apiKey: 'bench-key',
  };

  // Through the harness: from its start to its `finished` line.
  const throughInvoke = () =>
    new Promise((resolve, reject) => {
      const started = performance.now();
      const child = spawn(path.join(buildDir, 'varaza-invoke'), ['publish_gallery', '-'], {
        stdio: ['pipe', 'pipe', 'inherit'],
      });
      let finishedAt;
      let output = '';
      child.stdout.on('data', (chunk) => {
        output += chunk;
        if (finishedAt === undefined && output.includes('"status":"finished"'))
          finishedAt = performance.now();
      });
      child.on('exit', (code) =>
        finishedAt === undefined
          ? reject(new Error(`varaza-invoke ended ${code}: ${output.slice(-400)}`))
          : resolve(finishedAt - started),
      );
      child.stdin.end(JSON.stringify(invokeArgs));
    });

  const tabSelector = (tab) =>
    `[role=tablist] > [role=tab]:nth-child(${tab === 'Create a gallery' ? 1 : 2})`;

  // Through the window: the page notes the press and the moment the last log line is drawn.
  async function throughWindow({ clickTabs }) {
    await session.run(() => {
      window.benchMarks = {};
      const button = document.querySelector('button.primary');
      button.addEventListener('click', () => (window.benchMarks.pressed = performance.now()), {
        once: true,
        capture: true,
      });
      new MutationObserver((_, observer) => {
        const lines = [...document.querySelectorAll('.log > div')];
        if (
          lines.at(-1)?.textContent === 'Gallery published!' &&
          window.benchMarks.pressed !== undefined
        ) {
          window.benchMarks.published = performance.now();
          observer.disconnect();
        }
      }).observe(document.body, { childList: true, subtree: true });
    });
    await clickButton(session, 'Publish gallery');

    // While it runs: clicks on the tabs, each timed from its event to the frame that shows it.
    const tabDelays = [];
    for (const tab of clickTabs
      ? ['Manage galleries', 'Create a gallery', 'Manage galleries', 'Create a gallery']
      : []) {
      await sleep(1500);
      const done = await session.run(() => window.benchMarks.published !== undefined);
      if (done) break;
      await session.run((tab) => {
        const button = [...document.querySelectorAll('[role=tab]')].find(
          (b) => b.textContent === tab,
        );
        window.benchMarks.tab = undefined;
        button.addEventListener(
          'click',
          (event) => {
            const clicked = event.timeStamp;
            new MutationObserver((_, observer) => {
              if (button.getAttribute('aria-selected') !== 'true') return;
              observer.disconnect();
              requestAnimationFrame(() =>
                requestAnimationFrame(() => (window.benchMarks.tab = performance.now() - clicked)),
              );
            }).observe(button, { attributes: true });
          },
          { once: true },
        );
      }, tab);
      const element = await session.find(tabSelector(tab));
      await session.click(element);
      tabDelays.push(
        await eventually(
          () => session.run(() => window.benchMarks.tab),
          5000,
          'the tab to be drawn',
        ),
      );
    }
    const marks = await eventually(
      () => session.run(() => window.benchMarks.published !== undefined && window.benchMarks),
      600000,
      'the publish',
    );
    // Back to the Create tab for the next run.
    const onCreate = await session.run(
      () =>
        document.querySelector('[role=tab][aria-selected=true]').textContent === 'Create a gallery',
    );
    if (!onCreate) await session.click(await session.find(tabSelector('Create a gallery')));
    return { ms: marks.published - marks.pressed, tabDelays };
  }

  await throughInvoke(); // warms the file cache for both
  const results = [];
  for (let r = 0; r < runs; r++) {
    const invokeMs = await throughInvoke();
    const { ms: windowMs } = await throughWindow({ clickTabs: false });
    results.push({ invokeMs, windowMs });
    console.log(
      `run ${r + 1}: varaza-invoke ${invokeMs.toFixed(0)} ms, window ${windowMs.toFixed(0)} ms ` +
        `(${((windowMs / invokeMs - 1) * 100).toFixed(1)} %)`,
    );
  }
  // One more run through the window, with tab clicks while it goes on.
  const { tabDelays } = await throughWindow({ clickTabs: true });
  const best = (key) => Math.min(...results.map((r) => r[key]));
  console.log(
    `best of ${runs}: varaza-invoke ${best('invokeMs').toFixed(0)} ms, window ${best('windowMs').toFixed(0)} ms ` +
      `(${((best('windowMs') / best('invokeMs') - 1) * 100).toFixed(1)} %)`,
  );
  console.log(
    `tab clicks during a run drawn in ${tabDelays.map((d) => d.toFixed(0)).join(', ')} ms`,
  );
} finally {
  await window.close();
  await service.stop();
}
