/**
 * The outcome of `call` while what it was asked for is still current: when it arrives and
 * `isCurrent()` no longer holds, the answer or the error is dropped whole and the returned
 * promise never settles.
 */
export function dropStale<T>(call: Promise<T>, isCurrent: () => boolean): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    call.then(
      (answer) => {
        if (isCurrent()) resolve(answer);
      },
      (error: unknown) => {
        if (isCurrent()) reject(error);
      },
    );
  });
}
