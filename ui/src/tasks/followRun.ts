import type { TaskRunner } from './useTaskRunner';

/**
 * Ends a run from its command's answer as well as from its progress records: a rejection fails
 * the runner, and an answer that finds the runner still running (its `finished` record was
 * lost, or its listen failed) ends it through `endFromAnswer`. The native side sends `finished`
 * before it answers, so normally the answer finds the run already done.
 */
export async function followRun<T>(
  runner: Pick<TaskRunner, 'isRunning' | 'finish' | 'fail'>,
  call: Promise<T>,
  endFromAnswer: (answer: T) => void = () => runner.finish(),
): Promise<void> {
  let answer: T;
  try {
    answer = await call;
  } catch (error) {
    runner.fail(error);
    return;
  }
  if (runner.isRunning()) endFromAnswer(answer);
}
