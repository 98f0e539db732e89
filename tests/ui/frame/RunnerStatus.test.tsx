import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, test } from 'vitest';
import { LogBox } from '../../../ui/src/frame/LogBox';
import { RunnerStatus } from '../../../ui/src/frame/RunnerStatus';
import { RunnerStore } from '../../../ui/src/tasks/runnerStore';
import {
  applyRunnerOperation,
  idleRunner,
  type RunnerOperation,
} from '../../../ui/src/tasks/taskRunner';
import { useTaskRunner, type TaskRunner } from '../../../ui/src/tasks/useTaskRunner';
import { isolated } from '../support/isolated';

const after = (...operations: RunnerOperation[]) =>
  operations.reduce(applyRunnerOperation, idleRunner);

describe('how a card shows its runner', () => {
  test.each([
    ['idle', after(), false, false],
    ['idle', after(), true, false],
    ['running, 0 of 0', after({ op: 'start', total: 0 }), false, false],
    ['running, 0 of 0', after({ op: 'start', total: 0 }), true, '0/0'],
    [
      'running, 1 of 4',
      after({ op: 'start', total: 4 }, { op: 'setProgress', progress: { done: 1, total: 4 } }),
      false,
      '1/4',
    ],
    ['failed before it began', after({ op: 'fail', error: 'x' }), true, '0/0'],
  ] as const)('%s, empty runs shown: %s → bar %s', (_, runner, showEmptyRun, count) => {
    const { container } = render(<RunnerStatus runner={runner} showEmptyRun={showEmptyRun} />);
    const row = container.querySelector('.progress');
    if (count === false) {
      expect(row).toBeNull();
    } else {
      expect(row!.textContent).toBe(count);
      const bar = row!.querySelector('progress')!;
      expect([bar.value, bar.max]).toEqual([
        runner.progress.done,
        Math.max(runner.progress.total, 1),
      ]);
    }
  });

  test('the error line shows the message of whatever value failed the run, as text', () => {
    const { container } = render(
      <RunnerStatus
        runner={after(
          { op: 'start', total: 2 },
          { op: 'fail', error: { code: 'notADirectory', path: '<i>/x</i>' } },
        )}
        showEmptyRun={false}
      />,
    );
    expect(container.querySelector('p.error')!.textContent).toBe(
      `${isolated('<i>/x</i>')} is not a valid folder`,
    );
    expect(container.querySelector('i')).toBeNull();
  });

  test('no error line without an error', () => {
    const { container } = render(
      <RunnerStatus runner={after({ op: 'start', total: 2 })} showEmptyRun />,
    );
    expect(container.querySelector('.error')).toBeNull();
  });
});

describe('a log box', () => {
  let runner: TaskRunner;
  function Card({ shown }: { shown: boolean }) {
    const [store] = useState(() => new RunnerStore());
    runner = useTaskRunner(store);
    return shown ? <LogBox lines={runner.log} boxRef={runner.logRef} /> : null;
  }
  // jsdom lays nothing out: each box reports a height that grows with its lines.
  const box = () => {
    const element = document.querySelector<HTMLDivElement>('.log')!;
    Object.defineProperty(element, 'scrollHeight', {
      configurable: true,
      get: () => element.childElementCount * 20,
    });
    return element;
  };

  test('scrolls to its end after every new line; a box drawn anew starts at its top', () => {
    const view = render(<Card shown />);
    expect(document.querySelector('.log')).toBeNull();
    act(() => runner.appendLog('✓ a'));
    box();
    act(() => {
      runner.appendLog('✓ b');
      runner.appendLog('✓ c');
    });
    expect(screen.getByText('✓ c').parentElement!.scrollTop).toBe(60);

    view.rerender(<Card shown={false} />);
    view.rerender(<Card shown />);
    expect(box().scrollTop).toBe(0);
    act(() => runner.appendLog('✓ d'));
    expect(document.querySelector<HTMLDivElement>('.log')!.scrollTop).toBe(80);
  });
});
