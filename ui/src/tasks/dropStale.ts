/**
 * The outcome of `call` while what it was asked for is still current: when it arrives and
 * `isCurrent()` no longer holds, the answer or the error is dropped whole and the returned
 * promise never settles.
 */
export function dropStale<T>(call: Promise<T>, isCurrent: () => boolean): Promise<T> {
  const never = () => new Promise<never>(() => {});
  return call.then(
    (answer) => (isCurrent() ? answer : never()),
    (error: unknown) => {
      // The error value goes on as the command gave it (errors are values, not Error objects).
      if (isCurrent()) throw error;
      return never();
    },
  );
}
