import { act, renderHook } from '@testing-library/react';
import { describe, expect, test } from 'vitest';
import { followRun } from '../../../ui/src/tasks/followRun';
import { RunnerStore } from '../../../ui/src/tasks/runnerStore';
import { useTaskRunner } from '../../../ui/src/tasks/useTaskRunner';
import { deferred } from '../support/shellStub';

describe('a run ends by its command answer as well', () => {
  test('an answer with no finished record before it ends the run', async () => {
    const { result } = renderHook(useTaskRunner, { initialProps: new RunnerStore() });
    const call = deferred();
    act(() => result.current.start(3));
    const following = followRun(result.current, call.promise);
    await act(async () => {
      call.resolve(null);
      await following;
    });
    expect(result.current.state).toBe('done');
    expect(result.current.hasError).toBe(false);
  });

  test('an answer after the finished record changes nothing more', async () => {
    const { result } = renderHook(useTaskRunner, { initialProps: new RunnerStore() });
    let ended = 0;
    act(() => result.current.start(1));
    const call = deferred<string>();
    const following = followRun(result.current, call.promise, () => ended++);
    await act(async () => {
      // The record and the answer arrive before the next draw: the runner's own state decides.
      result.current.finish('Gallery published!');
      call.resolve('result');
      await following;
    });
    expect(ended).toBe(0);
    expect(result.current.log).toEqual(['Gallery published!']);
  });

  test('the answer is handed to the run’s own ending', async () => {
    const { result } = renderHook(useTaskRunner, { initialProps: new RunnerStore() });
    const ends: unknown[] = [];
    act(() => result.current.start(0));
    await act(() =>
      followRun(result.current, Promise.resolve({ galleryId: 'g', url: 'u' }), (answer) =>
        ends.push(answer),
      ),
    );
    expect(ends).toEqual([{ galleryId: 'g', url: 'u' }]);
  });

  test('a rejection fails the run with its value, keeping the progress', async () => {
    const { result } = renderHook(useTaskRunner, { initialProps: new RunnerStore() });
    act(() => {
      result.current.start(10);
      result.current.setProgress({ done: 3, total: 10 });
    });
    await act(() => followRun(result.current, Promise.reject({ code: 'unauthorized' })));
    expect(result.current).toMatchObject({
      state: 'done',
      progress: { done: 3, total: 10 },
      error: { code: 'unauthorized' },
    });
  });
});
