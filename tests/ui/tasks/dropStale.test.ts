import { describe, expect, test } from 'vitest';
import { dropStale } from '../../../ui/src/tasks/dropStale';

describe('dropStale', () => {
  const outcome = async (call: () => Promise<unknown>, current: boolean) => {
    let seen = 'nothing';
    dropStale(call(), () => current).then(
      (answer) => (seen = `answer ${String(answer)}`),
      (error: unknown) => (seen = `error ${String(error)}`),
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    return seen;
  };

  test.each([
    [() => Promise.resolve(1), true, 'answer 1'],
    [() => Promise.reject('x'), true, 'error x'],
    [() => Promise.resolve(1), false, 'nothing'],
    [() => Promise.reject('x'), false, 'nothing'],
  ])('%#: an outcome is delivered only while current', async (call, current, expected) => {
    expect(await outcome(call, current)).toBe(expected);
  });
});
