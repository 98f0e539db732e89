import { describe, expect, test } from 'vitest';
import {
  applyRunnerOperation,
  idleRunner,
  progressMaximum,
  type RunnerOperation,
  type RunnerState,
} from '../../../ui/src/tasks/taskRunner';

const run = (operations: RunnerOperation[], from: RunnerState = idleRunner) =>
  operations.reduce(applyRunnerOperation, from);

const failedHalfway = run([
  { op: 'start', total: 10 },
  { op: 'setProgress', progress: { done: 3, total: 10 } },
  { op: 'appendLog', line: '✓ a' },
  { op: 'fail', error: { code: 'unauthorized' } },
]);

describe('TaskRunner operations', () => {
  test('fail keeps the bar and the log, and holds the error', () => {
    expect(failedHalfway).toEqual({
      state: 'done',
      progress: { done: 3, total: 10 },
      log: ['✓ a'],
      error: { code: 'unauthorized' },
      hasError: true,
    });
  });

  test('a failure with no value is still a failure', () => {
    expect(run([{ op: 'fail', error: undefined }])).toMatchObject({
      state: 'done',
      hasError: true,
    });
  });

  test.each<[string, RunnerOperation, Partial<RunnerState>]>([
    [
      'start clears log and error, replacing the total',
      { op: 'start', total: 4 },
      { state: 'running', progress: { done: 0, total: 4 }, log: [], hasError: false },
    ],
    ['reset goes back to idle', { op: 'reset' }, idleRunner],
    [
      'finish adds a non-empty line',
      { op: 'finish', line: 'Gallery published!' },
      { state: 'done', log: ['✓ a', 'Gallery published!'] },
    ],
    [
      'finish with an empty line adds none',
      { op: 'finish', line: '' },
      { state: 'done', log: ['✓ a'] },
    ],
    ['finish without a line adds none', { op: 'finish' }, { state: 'done', log: ['✓ a'] }],
    [
      'setProgress replaces the record whole',
      { op: 'setProgress', progress: { done: 1, total: 2 } },
      { state: 'done', progress: { done: 1, total: 2 }, hasError: true },
    ],
    [
      'appendLog keeps the state',
      { op: 'appendLog', line: 'x' },
      { state: 'done', log: ['✓ a', 'x'] },
    ],
  ])('after a failed run, %s', (_, operation, expected) => {
    expect(applyRunnerOperation(failedHalfway, operation)).toMatchObject(expected);
  });

  test('"done" follows "idle" directly when a run fails before it began', () => {
    expect(run([{ op: 'fail', error: 'x' }])).toMatchObject({
      state: 'done',
      progress: { done: 0, total: 0 },
    });
  });

  test.each([
    [{ done: 0, total: 0 }, 1],
    [{ done: 2, total: 5 }, 5],
  ])('the bar of %j measures against %i', (progress, max) => {
    expect(progressMaximum(progress)).toBe(max);
  });
});
