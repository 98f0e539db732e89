import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/src/i18n';
import {
  routeAnnotationRecord,
  routeExportRecord,
  routePublishRecord,
  type InterruptedPublish,
} from '../../../ui/src/tasks/progressRouter';
import {
  applyRunnerOperation,
  idleRunner,
  type RunnerState,
} from '../../../ui/src/tasks/taskRunner';
import { isolated } from '../support/isolated';

// The routes drive a runner built on the real operations, so each case reads as what a card shows.
function fixture(from: RunnerState = idleRunner) {
  let runner = from;
  const log: string[] = [];
  const interrupted: InterruptedPublish[] = [];
  const published: [string, string][] = [];
  const ops = {
    start: (total: number) => (runner = applyRunnerOperation(runner, { op: 'start', total })),
    setProgress: (progress: { done: number; total: number }) =>
      (runner = applyRunnerOperation(runner, { op: 'setProgress', progress })),
    appendLog: (line: string) => (runner = applyRunnerOperation(runner, { op: 'appendLog', line })),
    finish: (line?: string) => (runner = applyRunnerOperation(runner, { op: 'finish', line })),
  };
  return {
    get runner() {
      return runner;
    },
    log,
    interrupted,
    published,
    publish: (record: unknown) =>
      routePublishRecord(record, translate, {
        runner: ops,
        interrupted: (w) => interrupted.push(w),
        published: (id, url) => published.push([id, url]),
      }),
    export: (record: unknown) =>
      routeExportRecord(record, translate, { runner: ops, log: (l) => log.push(l) }),
    annotation: (record: unknown) =>
      routeAnnotationRecord(record, translate, { runner: ops, log: (l) => log.push(l) }),
  };
}

const running = applyRunnerOperation(applyRunnerOperation(idleRunner, { op: 'start', total: 0 }), {
  op: 'fail',
  error: 'old',
});

describe('publish route', () => {
  test('a whole run: started, uploads, a retry, finished', () => {
    const f = fixture(running);
    f.publish({ status: 'started', total: 2 });
    expect(f.runner).toMatchObject({
      state: 'running',
      progress: { done: 0, total: 2 },
      hasError: false,
    });
    f.publish({ status: 'photoUploaded', fileName: 'a.jpg', index: 1, total: 2 });
    f.publish({ status: 'uploadRetrying', fileName: 'b.jpg', attempt: 2, attempts: 3 });
    f.publish({ status: 'photoUploaded', fileName: 'b.jpg', index: 2, total: 2 });
    f.publish({ status: 'finished', galleryId: 'g1', url: 'https://x/g/t' });
    expect(f.runner).toMatchObject({
      state: 'done',
      progress: { done: 2, total: 2 },
      log: [
        `✓ ${isolated('a.jpg')}`,
        `Retrying ${isolated('b.jpg')} (2/3)…`,
        `✓ ${isolated('b.jpg')}`,
        'Gallery published!',
      ],
    });
    expect(f.published).toEqual([['g1', 'https://x/g/t']]);
  });

  test('interrupted sets the warning and leaves the runner alone', () => {
    const f = fixture(running);
    const before = f.runner;
    f.publish({
      status: 'interrupted',
      galleryId: 'g1',
      galleryName: 'Ana & Bo',
      uploaded: 3,
      total: 10,
      url: 'https://x/g/t',
    });
    expect(f.interrupted).toEqual([
      { galleryId: 'g1', name: 'Ana & Bo', uploaded: 3, total: 10, url: 'https://x/g/t' },
    ]);
    expect(f.runner).toBe(before);
  });
});

describe('export route', () => {
  test.each([
    [
      { status: 'fileDone', fileName: 'a.jpg', index: 1, total: 3 },
      `✓ ${isolated('a.jpg')}`,
      { done: 1, total: 3 },
    ],
    [
      {
        status: 'fileFailed',
        fileName: 'b.jpg',
        index: 2,
        total: 3,
        error: { code: 'copyFailed', fileName: 'b.jpg', detail: 'no space' },
      },
      `✗ ${isolated('b.jpg')} — ${isolated(`Failed to copy ${isolated('b.jpg')} (${isolated('no space')})`)}`,
      { done: 2, total: 3 },
    ],
    [
      { status: 'fileSkipped', fileName: 'c.jpg', index: 3, total: 3 },
      `○ ${isolated('c.jpg')} — skipped (kept the existing file)`,
      { done: 3, total: 3 },
    ],
    [{ status: 'sidecarDone', fileName: 'a.cr2' }, `✓ ${isolated('a.cr2')}`, { done: 0, total: 3 }],
    [
      { status: 'sidecarFailed', fileName: 'a.xmp', error: 'boom' },
      `✗ ${isolated('a.xmp')} — ${isolated(`Unexpected error: ${isolated('boom')}`)}`,
      { done: 0, total: 3 },
    ],
    [
      { status: 'sidecarSkipped', fileName: 'a.xmp' },
      `○ ${isolated('a.xmp')} — skipped (kept the existing file)`,
      { done: 0, total: 3 },
    ],
  ])('%j', (record, line, progress) => {
    const f = fixture();
    f.export({ status: 'started', total: 3 });
    f.export(record);
    expect(f.log).toEqual([line]);
    expect(f.runner.progress).toEqual(progress);
    expect(f.runner.hasError).toBe(false);
  });

  test('finished ends the runner without a line of its own and sums up in the shared log', () => {
    const f = fixture();
    f.export({ status: 'started', total: 1 });
    f.export({ status: 'finished', succeeded: 1, failed: 0, skipped: 0 });
    expect(f.runner).toMatchObject({ state: 'done', log: [] });
    expect(f.log).toEqual([
      'Done: 1 photos exported (not counting sidecars), 0 failed, 0 skipped.',
    ]);
  });
});

describe('annotation route', () => {
  test('files and finished', () => {
    const f = fixture();
    f.annotation({ status: 'started', total: 2 });
    f.annotation({ status: 'fileDone', fileName: 'a.comment.txt', index: 1, total: 2 });
    f.annotation({
      status: 'fileFailed',
      fileName: 'b.jpg',
      index: 2,
      total: 2,
      error: { code: 'unauthorized' },
    });
    f.annotation({ status: 'finished', succeeded: 1, failed: 1, skipped: 0 });
    expect(f.log).toEqual([
      `✓ ${isolated('a.comment.txt')}`,
      `✗ ${isolated('b.jpg')} — ${isolated('Invalid or missing API key')}`,
      'Done: 1 annotation files downloaded, 1 failed, 0 skipped.',
    ]);
    expect(f.runner).toMatchObject({ state: 'done', progress: { done: 2, total: 2 }, log: [] });
  });
});

describe('records a route does not list change nothing', () => {
  test.each([
    ['publish', { status: 'fileDone', fileName: 'a', index: 1, total: 1 }],
    ['publish', { status: 'Started', total: 3 }],
    ['export', { status: 'photoUploaded', fileName: 'a', index: 1, total: 1 }],
    ['annotation', { status: 'sidecarDone', fileName: 'a.xmp' }],
    ['annotation', { status: 'sidecarFailed', fileName: 'a.xmp', error: 'x' }],
    ['export', { total: 3 }],
    ['export', null],
    ['annotation', 'started'],
  ] as const)('%s %j', (route, record) => {
    const f = fixture(running);
    const before = f.runner;
    f[route](record);
    expect(f.runner).toBe(before);
    expect([f.log, f.interrupted, f.published]).toEqual([[], [], []]);
  });
});
