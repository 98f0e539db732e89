import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { dropStale } from '../../../ui/src/tasks/dropStale';
import { useSettled } from '../../../ui/src/tasks/useSettled';

describe('useSettled', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function typing(atStart: boolean, initial = 'a') {
    const settled: string[] = [];
    const view = renderHook(({ value }) => useSettled(value, (v) => settled.push(v), { atStart }), {
      initialProps: { value: initial },
    });
    return { settled, type: (value: string) => view.rerender({ value }) };
  }

  test('a change within the delay starts the wait again', () => {
    const { settled, type } = typing(false);
    type('ab');
    act(() => vi.advanceTimersByTime(399));
    type('abc');
    act(() => vi.advanceTimersByTime(399));
    expect(settled).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(settled).toEqual(['abc']);
  });

  test.each([
    [true, ['a']],
    [false, []],
  ])('the starting value settles only when asked (atStart %s)', (atStart, expected) => {
    const { settled } = typing(atStart);
    act(() => vi.advanceTimersByTime(1000));
    expect(settled).toEqual(expected);
  });

  test('a value changed and changed back settles again', () => {
    const { settled, type } = typing(false);
    type('b');
    type('a');
    act(() => vi.advanceTimersByTime(400));
    expect(settled).toEqual(['a']);
  });
});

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
