import { act, renderHook } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { translate } from '../../../ui/src/i18n';
import { progressEvents } from '../../../ui/src/shell/contract';
import { listenToProgress } from '../../../ui/src/tasks/progressEvents';
import { createRunners } from '../../../ui/src/tasks/runnerStore';
import { useRunners } from '../../../ui/src/tasks/useRunners';
import { useTaskRunner } from '../../../ui/src/tasks/useTaskRunner';
import { deferred, installShellStub, type ShellStub } from '../support/shellStub';
import { settle } from '../support/page';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  shell = installShellStub();
});
afterEach(() => shell.uninstall());

// The runners as the view draws them, subscribed after the first draw and released as it goes.
function usePage() {
  const [stores] = useState(createRunners);
  useEffect(
    () =>
      listenToProgress(
        {
          publish: { runner: stores.publishRunner, interrupted: () => {}, published: () => {} },
          export: { runner: stores.exportRunner, log: stores.selectionLog.append },
          annotation: { runner: stores.annotationRunner, log: stores.selectionLog.append },
        },
        translate,
      ),
    [stores],
  );
  return { ...useRunners(stores), publishRunner: useTaskRunner(stores.publishRunner) };
}

describe('progress subscriptions', () => {
  test('made in the order publish, export, annotation, and released when the view goes', async () => {
    const { unmount } = renderHook(usePage);
    await settle();
    expect(shell.listening).toEqual([
      progressEvents.publish,
      progressEvents.export,
      progressEvents.annotation,
    ]);
    unmount();
    await settle();
    expect(shell.listening).toEqual([]);
  });

  test('a listen still under way when the view goes is released as soon as it answers', async () => {
    const gate = deferred();
    shell.on('plugin:event|listen', async (args) => {
      if (args.event === progressEvents.export) await gate.promise;
      return Number(args.handler);
    });
    const { unmount } = renderHook(usePage);
    await settle();
    unmount();
    await settle();
    const unlistened = () => shell.callsOf('plugin:event|unlisten').map((c) => c.args.event);
    expect(unlistened()).toEqual([progressEvents.publish, progressEvents.annotation]);
    gate.resolve(undefined);
    await settle();
    expect(unlistened()).toEqual([
      progressEvents.publish,
      progressEvents.annotation,
      progressEvents.export,
    ]);
  });

  test('lines that arrive between two draws are all kept, in order', async () => {
    const { result } = renderHook(usePage);
    await settle();
    act(() => {
      shell.emit(progressEvents.export, { status: 'started', total: 2 });
      shell.emit(progressEvents.export, {
        status: 'fileDone',
        fileName: 'a.jpg',
        index: 1,
        total: 2,
      });
      shell.emit(progressEvents.annotation, {
        status: 'fileDone',
        fileName: 'a.comment.txt',
        index: 1,
        total: 1,
      });
      shell.emit(progressEvents.export, { status: 'sidecarDone', fileName: 'a.cr2' });
      shell.emit(progressEvents.publish, { status: 'started', total: 1 });
      shell.emit(progressEvents.publish, {
        status: 'photoUploaded',
        fileName: 'p.jpg',
        index: 1,
        total: 1,
      });
      shell.emit(progressEvents.publish, { status: 'finished', galleryId: 'g', url: 'u' });
    });
    expect(result.current.selectionLog.lines).toEqual([
      `✓ ${isolated('a.jpg')}`,
      `✓ ${isolated('a.comment.txt')}`,
      `✓ ${isolated('a.cr2')}`,
    ]);
    expect(result.current.publishRunner.log).toEqual([
      `✓ ${isolated('p.jpg')}`,
      'Gallery published!',
    ]);
    expect(result.current.exportRunner.progress).toEqual({ done: 1, total: 2 });
  });
});
